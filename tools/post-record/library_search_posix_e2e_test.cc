// PostRecord run for real with LD_LIBRARY_PATH values that hold empty
// entries, beside a library planted in its working directory: the planted
// one lacks WriteJournalRecord, so loading it shows as the "find" message.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/harness/case_name.h"
#include "tests/harness/console_messages.h"
#include "tests/harness/sandbox.h"

namespace {

namespace fs = std::filesystem;
using harness::Call;
using harness::TestLibrary;

struct Case {
  const char* what;
  TestLibrary library;  // the one where the tool's RUNPATH leads
  std::string search;   // LD_LIBRARY_PATH; "<lib>" is the sandbox's lib folder
  std::string out;
  std::vector<Call> calls;
  uint32_t exit_code;
};

const std::vector<Call> kWrote = {harness::Loaded(), harness::Written("Backup", 3, 2, "x")};

const Case kCases[] = {
    {"empty entry at the end", TestLibrary::kNone, "/opt/nothing:", harness::kLoadMessage, {}, 1},
    {"empty entry at the start", TestLibrary::kNone, ":/opt/nothing", harness::kLoadMessage, {}, 1},
    {"empty entry inside",
     TestLibrary::kNone,
     "/opt/nothing::/opt/none",
     harness::kLoadMessage,
     {},
     1},
    {"only an empty entry", TestLibrary::kNone, ":", harness::kLoadMessage, {}, 1},
    {"empty entry, library where RUNPATH leads", TestLibrary::kFull, "/opt/nothing:", "", kWrote,
     0},
    {"empty entry before the right folder", TestLibrary::kFull, ":<lib>", "", kWrote, 0},
    {"empty entry after the right folder", TestLibrary::kFull, "<lib>:", "", kWrote, 0},
    // A folder the user names is the user's choice, the current one too.
    {"dot named on purpose",
     TestLibrary::kFull,
     ".:",
     harness::kFindMessage,
     {harness::Loaded()},
     1},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class LibrarySearchTest : public testing::TestWithParam<Case> {};

TEST_P(LibrarySearchTest, PlantedLibraryIsNeverLoadedByAccident) {
  const Case& c = GetParam();
  harness::Sandbox box("PostRecord", c.library);
  fs::path work = fs::path(box.folder()) / "work";
  fs::copy_file(fs::path(VANTOR_TESTLIB_DIR) / "no_write" / "libvantorlib.so",
                work / "libvantorlib.so");
  std::string search = c.search;
  if (size_t at = search.find("<lib>"); at != std::string::npos)
    search.replace(at, 5, (fs::path(box.folder()) / "lib").string());
  setenv("LD_LIBRARY_PATH", search.c_str(), 1);
  harness::ProcessResult run = box.Run("Backup 3 W x");
  unsetenv("LD_LIBRARY_PATH");
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, c.exit_code);
  EXPECT_EQ(box.Calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Table, LibrarySearchTest, testing::ValuesIn(kCases),
                         harness::CaseName<Case>);

}  // namespace
