// The dialogue driven with a stand-in loader: the order of binding and
// calls, and that the library is released once, after the last message.
#include "tools/sampler/sampler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "contract/vantorlib.h"
#include "tests/harness/stand_in_loader.h"
#include "tests/harness/temporary_stream.h"

namespace {

// What the stand-in saw, in order; "close" records how much had been
// printed by then.
std::string g_events;
// Drive points this at the run's output before calling RunSampler, because the close step below
// asks it how much has been printed.
FILE* g_out = nullptr;
// Drive sets both statuses anew for each run, so a failure asked for in one case does not carry
// over into the next.
int32_t g_create_status = 0;
int32_t g_write_status = 0;

int32_t VANTOR_CALL FakeCreate(char* source) {
  // The call is noted before the status is returned, so a call that fails shows up in the events
  // as well.
  g_events += std::string("create ") + source + ";";
  return g_create_status;
}

int32_t VANTOR_CALL FakeWrite(char* source, int32_t number, int32_t type, char* text) {
  g_events += std::string("write ") + source + " " + std::to_string(number) + " " +
              std::to_string(type) + " " + text + ";";
  return g_write_status;
}

// The binding's steps go into the events beside the routines' calls.
struct FakeLoader : harness::StandInLoader {
  FakeLoader() : StandInLoader(&FakeCreate, &FakeWrite) {
    on_step = [](const std::string& step) {
      g_events += step;
      // rfind with position 0 matches only at the start of the step. ftell counts bytes still in
      // the stream's buffer, so nothing has to be flushed first; after 12 printed bytes the event
      // reads "close@12;".
      if (step.rfind("close", 0) == 0) g_events += "@" + std::to_string(ftell(g_out));
      g_events += ";";
    };
  }
};

struct Outcome {
  std::string out;
  std::string events;
  int exit_code;
};

Outcome Drive(FakeLoader& loader, const std::string& input, int32_t create = 0, int32_t write = 0) {
  // The loader outlives the call, but its events must not: each run is compared with a full event
  // string of its own.
  g_events.clear();
  g_create_status = create;
  g_write_status = write;
  FILE* in = harness::OpenTemporaryStream();
  g_out = harness::OpenTemporaryStream();
  fwrite(input.data(), 1, input.size(), in);
  // A stream just written to needs a repositioning before it is read, and the dialogue has to
  // start at the first byte.
  rewind(in);
  Outcome run;
  run.exit_code = RunSampler(in, g_out, loader);
  // The position after the run is the length of the output, so it is taken before the rewind; a
  // failed ftell gives -1 and counts as empty.
  long size = ftell(g_out);
  run.out.resize(size > 0 ? static_cast<size_t>(size) : 0);
  rewind(g_out);
  run.out.resize(fread(run.out.data(), 1, run.out.size(), g_out));
  fclose(in);
  fclose(g_out);
  run.events = g_events;
  return run;
}

// The events of a binding that succeeds. Every step ends with its own semicolon, so the expected
// calls can be appended directly.
constexpr char kBound[] = "open VANTORLIB.DLL;find CreateNewEventSource;find WriteJournalRecord;";
constexpr char kAllPrompts[] =
    "Enter name of event source to use :Enter message number to use (1-5):"
    "Enter message severity (E)rror,(W)arning,(I)nformation:Enter message description:";

// The severity is typed in lower case and still arrives as type 2. The position after "close@"
// equals the length of the whole output, which proves the last message was printed before the
// release.
TEST(SamplerCore, WritesTheRecordThenReleasesAfterTheMessage) {
  FakeLoader loader;
  Outcome run = Drive(loader, "Backup\n3\nw\nFull\n");
  std::string out = std::string(kAllPrompts) + "Message written OK\n";
  EXPECT_EQ(run.out, out);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.events, std::string(kBound) + "create Backup;write Backup 3 2 Full;close@" +
                            std::to_string(out.size()) + ";");
}

TEST(SamplerCore, NoLibraryMeansNoPromptAndNothingToRelease) {
  FakeLoader loader;
  loader.loads = false;
  Outcome run = Drive(loader, "Backup\n3\nW\nFull\n");
  EXPECT_EQ(run.out, "Unable to load DLL.  Check for correct installation of Vantor\n");
  EXPECT_EQ(run.exit_code, 1);
  // No close event follows, since a library that failed to open leaves nothing to release.
  EXPECT_EQ(run.events, "open VANTORLIB.DLL;");
}

TEST(SamplerCore, EitherExportMissingStopsBeforeTheFirstPrompt) {
  constexpr char kFind[] =
      "Unable to find function in DLL.  Check for correct installation of Vantor\n";
  // sizeof counts the terminating null, which is never printed, hence the 1 taken off.
  const std::string released = "close@" + std::to_string(sizeof kFind - 1) + ";";
  FakeLoader no_create;
  no_create.has_create = false;
  Outcome run = Drive(no_create, "Backup\n3\nW\nFull\n");
  EXPECT_EQ(run.out, kFind);
  EXPECT_EQ(run.exit_code, 1);
  // Looked up first, so the second is never asked for.
  EXPECT_EQ(run.events, "open VANTORLIB.DLL;find CreateNewEventSource;" + released);

  FakeLoader no_write;
  no_write.has_write = false;
  run = Drive(no_write, "Backup\n3\nW\nFull\n");
  EXPECT_EQ(run.out, kFind);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.events, std::string(kBound) + released);
}

// The inputs stand on one line, so blanks separate answers as line feeds do. The texts are not
// compared here; the close position is checked against whatever the run printed.
TEST(SamplerCore, EveryLaterEndReleasesOnceAfterItsMessage) {
  struct Case {
    const char* input;
    int32_t create, write;
    const char* calls;  // between binding and release
  } cases[] = {
      {"Backup 3 W Full", -7, 0, "create Backup;"},
      {"Backup 9 W Full", 0, 0, "create Backup;"},
      {"Backup 3 E Full", 0, 0, "create Backup;"},
      {"Backup 3 W Full", 0, 112, "create Backup;write Backup 3 2 Full;"},
      {"Backup 3 W", 0, 0, "create Backup;"},
      {"", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    FakeLoader loader;
    Outcome run = Drive(loader, c.input, c.create, c.write);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.events,
              std::string(kBound) + c.calls + "close@" + std::to_string(run.out.size()) + ";");
  }
}

}  // namespace
