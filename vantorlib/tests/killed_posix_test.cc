// A writer or a registration killed part way: what it leaves behind must
// never cost a later record, an old journal or the registry's mode.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/harness/case_name.h"
#include "vantorlib/tests/support/library_test.h"

namespace library_test {
namespace {

TEST_F(LibraryTest, WriterKilledMidAppendLeavesLaterRecordsWhole) {
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  fs::path journal = home_ / "journal.jsonl";
  // Catch a writer of large records in the middle of one, up to a few
  // times: each record is one long write that the kill cuts short.
  // No rotation either, so that the one file holds it all.
  setenv("VANTORLIB_JOURNAL_MAX_BYTES", "999999999999", 1);
  bool torn = false;
  for (int attempt = 0; attempt < 20 && !torn; ++attempt) {
    uintmax_t start = JournalSize(home_);
    pid_t child = fork();
    if (child == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a failed test
      std::string text(64u << 20, 'k');
      for (;;) Loaded().write(const_cast<char*>("Backup"), 1, 2, text.data());
    }
    for (int i = 0; i < 100000 && JournalSize(home_) <= start + (1u << 20); ++i) usleep(50);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::ifstream in(journal, std::ios::binary | std::ios::ate);
    in.seekg(-1, std::ios::end);
    torn = in.get() != '\n';
  }
  if (!torn) GTEST_SKIP() << "the writer was never caught in the middle of a record";
  ASSERT_EQ(Write("Backup", 1, 2, "after one"), 0);
  ASSERT_EQ(Write("Backup", 1, 2, "after two"), 0);
  std::vector<std::string> lines = Journal();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_FALSE(ParseRecord(lines[lines.size() - 3])) << "the torn line stays alone";
  EXPECT_EQ(ParseRecord(lines[lines.size() - 2]).value_or(Fields{})["message"], "after one");
  EXPECT_EQ(ParseRecord(lines[lines.size() - 1]).value_or(Fields{})["message"], "after two");
}

// A writer killed at one step of a rotation: strace fails that step's call
// and sends SIGKILL with it, so that every step before it is done and none
// after.  With three old files kept and every record rotating the one before
// it, the rotation has four steps: removing .3, moving .2 to .3, .1 to .2 and
// the journal to .1.
struct RotationStep {
  const char* what;
  const char* call;  // the system call of the step, and its number among such calls
  int nth;
};

const RotationStep kRotationSteps[] = {
    {"before the oldest is removed", "unlinkat", 1},
    {"before the second moves to third", "renameat", 1},
    {"before the first moves to second", "renameat", 2},
    {"before the journal moves to first", "renameat", 3},
};

void PrintTo(const RotationStep& c, std::ostream* os) { *os << c.what; }

class KilledRotationTest : public LibraryTest, public testing::WithParamInterface<RotationStep> {};

TEST_P(KilledRotationTest, NoOldFileIsLostAndTheNextRotationMendsTheGap) {
  const RotationStep& c = GetParam();
  if (system("command -v strace >/dev/null") != 0)
    GTEST_SKIP() << "strace is not installed (Debian package strace)";
  setenv("VANTORLIB_JOURNAL_MAX_BYTES", "1", 1);
  setenv("VANTORLIB_JOURNAL_KEEP", "3", 1);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Write("Backup", 1, 2, std::to_string(i)), 0);
  ASSERT_EQ(OldJournals(home_), (std::vector<int>{1, 2, 3}));

  std::string inject =
      std::string("inject=") + c.call + ":error=EIO:signal=SIGKILL:when=" + std::to_string(c.nth);
  pid_t child = fork();
  if (child == 0) {
    int none = open("/dev/null", O_RDWR);
    dup2(none, 1), dup2(none, 2);
    execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", inject.c_str(),
           POST_RECORD_FILE, "Backup", "1", "W", "killed", nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
    GTEST_SKIP() << "strace cannot trace and kill a writer here (status " << status << ")";

  // The next record's rotation: the three newest old records stay.
  ASSERT_EQ(Write("Backup", 1, 2, "5"), 0);
  EXPECT_EQ(OldJournals(home_), (std::vector<int>{1, 2, 3}));
  std::vector<std::string> messages;
  for (const std::string& line : History())
    messages.push_back(ParseRecord(line).value_or(Fields{})["message"]);
  EXPECT_EQ(messages, (std::vector<std::string>{"2", "3", "4", "5"}));
}

INSTANTIATE_TEST_SUITE_P(Table, KilledRotationTest, testing::ValuesIn(kRotationSteps),
                         harness::DescriptionName<RotationStep>);

// A registration killed at one step of making the machine-wide registry's
// folder, by root with a umask that takes the bits others read with.
const RotationStep kRegistryFolderSteps[] = {
    {"before the folder is made", "mkdirat", 1},
    {"before the folder gets its mode", "fchmod", 1},
    {"before the folder is renamed into place", "renameat2", 1},
};

class KilledRegistryFolderTest : public LibraryTest,
                                 public testing::WithParamInterface<RotationStep> {};

TEST_P(KilledRegistryFolderTest, NextRegistrationLeavesItReadableByAll) {
  const RotationStep& c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to own the registry and become another user";
  if (system("command -v strace >/dev/null") != 0)
    GTEST_SKIP() << "strace is not installed (Debian package strace)";
  setenv("VANTORLIB_DESTINATION", ("journal:" + (root_ / "no-socket").string()).c_str(), 1);
  fs::permissions(root_, fs::perms(0755));
  std::string inject =
      std::string("inject=") + c.call + ":error=EIO:signal=SIGKILL:when=" + std::to_string(c.nth);
  mode_t old_umask = umask(077);
  pid_t child = fork();
  if (child == 0) {
    int none = open("/dev/null", O_RDWR);
    dup2(none, 1), dup2(none, 2);
    execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", inject.c_str(),
           ADD_ORIGIN_FILE, "Backup", nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A step that this build does not take leaves a registration that ran.
  if (!WIFSIGNALED(status) && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
    GTEST_SKIP() << "strace cannot trace and kill a registration here (status " << status << ")";
  EXPECT_EQ(Create("Backup"), 0);
  umask(old_umask);
  EXPECT_EQ(fs::status(home_).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(fs::status(home_ / "sources").permissions() & fs::perms::all, fs::perms(0644));
  EXPECT_EQ(AsOrdinaryUser([] { return Create("Backup"); }), 0) << "the listed name is not seen";
  unsetenv("VANTORLIB_DESTINATION");
}

INSTANTIATE_TEST_SUITE_P(Table, KilledRegistryFolderTest, testing::ValuesIn(kRegistryFolderSteps),
                         harness::DescriptionName<RotationStep>);

}  // namespace
}  // namespace library_test
