// AddOrigin run for real, beside the test library: what it printed, its
// exit code and what the library was asked to do.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/case_name.h"
#include "tests/harness/console_messages.h"
#include "tests/harness/process.h"
#include "tests/harness/sandbox.h"

#ifdef _WIN32
#include <windows.h>

#include "tests/harness/version_info.h"
#endif

namespace {

using harness::Call;
using harness::Created;
using harness::ExitCode;
using harness::kFindMessage;
using harness::kLoadMessage;
using harness::Loaded;
using harness::SameExit;
using harness::TestLibrary;

// Spelled out here apart from the tool's own copy, so a change to the tool's wording fails these
// tests until both agree.
constexpr char kSyntax[] = "Syntax error:AddOrigin \"SOURCENAME\"\n";

// One row of the table. Rows are filled by position, so a row that sets a later field must also
// write the ones before it: to give a status, it names the exit code and the library first.
struct Case {
  const char* what;
  std::string tail;  // the command line after the program's name
  std::string out;   // as printed; line feeds become CR LF on Windows
  std::vector<Call> calls;
  // Two expected codes, because Windows reports all 32 bits and POSIX keeps one byte. Status -2 is
  // 0xFFFFFFFE on the first and 254 on the second. The low byte of 256 and of INT32_MIN is 0,
  // which would read as success, so those rows expect 255 on POSIX.
  ExitCode exit = SameExit(0);
  TestLibrary library = TestLibrary::kFull;
  // What the test library returns from the create call. It matters only in rows whose run gets as
  // far as that call.
  int32_t status = 0;
};

// The log of a run that got through: the library loaded once, then asked once for this exact name.
std::vector<Call> Registered(std::string source) { return {Loaded(), Created(std::move(source))}; }

const Case kCases[] = {
    // Argument count: nothing is loaded, even with no library installed.
    {"no argument", "", kSyntax, {}, SameExit(1)},
    {"no argument, no library", "", kSyntax, {}, SameExit(1), TestLibrary::kNone},
    {"only blanks and tabs", " \t ", kSyntax, {}, SameExit(1)},
    {"two words without quotes", "Nightly Backup", kSyntax, {}, SameExit(1)},
    {"two words without quotes, no library",
     "Nightly Backup",
     kSyntax,
     {},
     SameExit(1),
     TestLibrary::kNone},
    {"quoted name and a second word", "\"Nightly Backup\" x", kSyntax, {}, SameExit(1)},

    // The name reaches the library as it was split.
    {"one word", "Backup", "", Registered("Backup")},
    {"two words in quotes", "\"Nightly Backup\"", "", Registered("Nightly Backup")},
    {"blanks and tabs after an unquoted name", "Backup \t \t", "", Registered("Backup")},
    {"blanks and tabs after a quoted name", "\"Nightly Backup\"\t  ", "",
     Registered("Nightly Backup")},
    {"tab inside quotes is kept", "\"Nightly\tBackup\"", "", Registered("Nightly\tBackup")},
    {"empty pair of quotes", "\"\"", "", Registered("")},
    {"empty name refused by the library", "\"\"", "Call to DLL returned error <87>\n",
     Registered(""), SameExit(87), TestLibrary::kFull, 87},
    {"backslash makes a quote part of the name", "\"say \\\"hi\\\" now\"", "",
     Registered("say \"hi\" now")},
    {"escaped quote outside quotes opens nothing", "\\\"Backup", "", Registered("\"Backup")},
    {"two backslashes give one and the quote closes", "\"C:\\dir\\\\\"", "",
     Registered("C:\\dir\\")},
    {"two backslashes give one and the quote opens", "a\\\\\"b c\"", "", Registered("a\\b c")},
    {"backslashes not before a quote are ordinary", "C:\\dir\\\\sub\\", "",
     Registered("C:\\dir\\\\sub\\")},
    {"asterisk and question mark pass unchanged", "*.lo?", "", Registered("*.lo?")},
    {"lone asterisk", "*", "", Registered("*")},
    {"case and bytes above 127 kept", "\"sAUVEGARDE \xE9t\xE9\"", "",
     Registered("sAUVEGARDE \xE9t\xE9")},

    // Library status.
    {"status 87", "Backup", "Call to DLL returned error <87>\n", Registered("Backup"), SameExit(87),
     TestLibrary::kFull, 87},
    {"status 1 looks like a usage error but for its message", "Backup",
     "Call to DLL returned error <1>\n", Registered("Backup"), SameExit(1), TestLibrary::kFull, 1},
    {"status -2", "Backup", "Call to DLL returned error <-2>\n", Registered("Backup"),
     ExitCode{0xFFFFFFFEu, 254}, TestLibrary::kFull, -2},
    {"status 256 never reads as success", "Backup", "Call to DLL returned error <256>\n",
     Registered("Backup"), ExitCode{256, 255}, TestLibrary::kFull, 256},
    {"lowest status", "Backup", "Call to DLL returned error <-2147483648>\n", Registered("Backup"),
     ExitCode{0x80000000u, 255}, TestLibrary::kFull, INT32_MIN},

    // Binding.
    {"no library", "Backup", kLoadMessage, {}, SameExit(1), TestLibrary::kNone},
    {"library only in the working directory",
     "Backup",
     kLoadMessage,
     {},
     SameExit(1),
     TestLibrary::kInWorkingDirectoryOnly},
    {"library without CreateNewEventSource",
     "Backup",
     kFindMessage,
     {Loaded()},
     SameExit(1),
     TestLibrary::kWithoutCreate},
    {"a library without WriteJournalRecord serves", "Backup", "", Registered("Backup"), SameExit(0),
     TestLibrary::kWithoutWrite},
    {"a library without WriteJournalRecord, failing status", "Backup",
     "Call to DLL returned error <87>\n", Registered("Backup"), SameExit(87),
     TestLibrary::kWithoutWrite, 87},
};

// GoogleTest finds this by argument-dependent lookup and names a failing row by its description;
// without it the struct would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class AddOriginTest : public testing::TestWithParam<Case> {};

// Checks all that a run leaves behind: both streams, the exit code and the library's log. A row
// thus fails if the message is right but the call is not, or the other way round.
TEST_P(AddOriginTest, PrintsExitsAndCalls) {
  const Case& c = GetParam();
  harness::Sandbox box("AddOrigin", c.library);
  // A write status that would show if the wrong export were called.
  box.SetStatuses(c.status, 99);
  harness::ProcessResult run = box.Run(c.tail);
  EXPECT_EQ(run.out, harness::AsTextStream(c.out));
  EXPECT_EQ(run.err, "");
  // The tool's status is signed and wider than a POSIX exit code, so the comparison takes the code
  // expected on this platform.
  EXPECT_EQ(run.exit_code, c.exit.here());
  // Loading is logged too, so an empty list proves that the run stopped before it touched the
  // library, not merely before the call.
  EXPECT_EQ(box.Calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Table, AddOriginTest, testing::ValuesIn(kCases), harness::CaseName<Case>);

#ifdef _WIN32
// The redirected file is compared as raw bytes, without AsTextStream, so the platform's line end
// has to be part of the expected text.
constexpr char kLineEnd[] = "\r\n";
#else
constexpr char kLineEnd[] = "\n";
#endif

// Standard output redirected to a file the way a script would: the one
// message with its line end, or nothing at all.
TEST(AddOriginOutput, RedirectedToAFile) {
  // Runs one failing and one successful call. The success must leave the file empty, since the
  // tool prints nothing for status 0.
  struct {
    int32_t status;
    std::string file;
  } const kRuns[] = {
      {87, std::string("Call to DLL returned error <87>") + kLineEnd},
      {0, ""},
  };
  for (const auto& r : kRuns) {
    // Both runs share the checks below, so a failure needs the status to tell them apart.
    SCOPED_TRACE(r.status);
    harness::Sandbox box("AddOrigin", TestLibrary::kFull);
    box.SetStatuses(r.status, 0);
    harness::RunOptions to_file;
    // The file lies in the sandbox's own folder, so each run writes to a path of its own box.
    to_file.output_file = box.folder() + "/redirected.txt";
    harness::ProcessResult run = box.Run("Backup", to_file);
    EXPECT_EQ(harness::ReadWholeFile(to_file.output_file), r.file);
    // Both statuses fit in one byte, so the same number is right on Windows and POSIX and no pair
    // of codes is needed.
    EXPECT_EQ(run.exit_code, static_cast<uint32_t>(r.status));
    EXPECT_EQ(box.Calls(), Registered("Backup"));
  }
}

TEST(AddOriginOutput, MessageThroughAPipeIsOneTextLine) {
  harness::Sandbox box("AddOrigin", TestLibrary::kFull);
  box.SetStatuses(87, 0);
  harness::RunOptions to_pipe;
  to_pipe.output_to_pipe = true;
  harness::ProcessResult run = box.Run("Backup", to_pipe);
  // The whole output is compared, so a second line, a missing line end or a doubled one would fail
  // as surely as a wrong word.
  EXPECT_EQ(run.out, harness::AsTextStream("Call to DLL returned error <87>\n"));
  EXPECT_EQ(run.exit_code, 87u);
}

// The usage text is a constant, not built from the first argument. Started as renamed.exe, the
// tool must still call itself AddOrigin.
TEST(AddOriginOutput, SyntaxMessageNamesTheToolWhateverItsStartName) {
  harness::Sandbox box("AddOrigin", TestLibrary::kFull);
  // This takes the entire command line, program name included, where Run takes only what follows
  // the name. The words a and b make one argument too many, which leads to the syntax message.
  harness::ProcessResult run = box.RunCommandLine("\"C:\\Some Folder\\renamed.exe\" a b");
  EXPECT_EQ(run.out, harness::AsTextStream(kSyntax));
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_EQ(box.Calls(), std::vector<Call>{});
}

#ifdef _WIN32
// A Unicode command line reaches the library in the ANSI code page (1252
// here): a character the code page lacks is one '?', never the letter it
// looks like, so no name is registered as another.
TEST(AddOriginOutput, CharactersOutsideTheCodePageAreNoLookAlikes) {
  // The expected bytes below are those of code page 1252; under another one the same characters
  // could convert differently, so the test is skipped there.
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page is " << GetACP();
  struct {
    const char* what;
    std::string tail;  // UTF-8
    // The name in code page 1252, one byte for each character: seven fullwidth characters give
    // seven question marks, and U+00E9 gives the byte E9.
    std::string source;
  } cases[] = {
      {"fullwidth letters and digit", "\uFF22\uFF41\uFF43\uFF4B\uFF55\uFF50\uFF12", "???????"},
      {"a fullwidth quote quotes nothing", "\"Back\uFF02 up\"", "Back? up"},
      {"a fullwidth backslash escapes nothing", "\"Back\uFF3C\"", "Back?"},
      {"characters of the code page come through", "Sauvegarde_\u00E9t\u00E9",
       "Sauvegarde_\xE9t\xE9"},
  };
  // A look-alike conversion would show in the split as well as in the name. A fullwidth quote
  // turned into a real one would close the quoted part early and leave two arguments, hence a
  // syntax error. A fullwidth backslash turned into a real one would escape the closing quote and
  // make it part of the name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Sandbox box("AddOrigin", TestLibrary::kFull);
    harness::RunOptions unicode;
    unicode.utf8 = true;
    harness::ProcessResult run = box.Run(c.tail, unicode);
    EXPECT_EQ(run.out, "");
    // No status is set in this test, and the test library returns 0 when none is named.
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(box.Calls(), Registered(c.source));
  }
}

// The tool is not run from here, only its path is handed on, so the sandbox needs no library.
TEST(AddOriginVersion, ResourceInUsEnglish) {
  harness::Sandbox box("AddOrigin", harness::TestLibrary::kNone);
  harness::ExpectConsoleToolVersion(box.tool_path(), "AddOrigin");
}
#endif

}  // namespace
