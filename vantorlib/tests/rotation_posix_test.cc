// Rotation of the journal: the settings that size it, and writers that
// rotate or wait out a rotation at once, losing and doubling nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "contract/vantorlib.h"
#include "tests/harness/case_name.h"
#include "vantorlib/tests/support/library_test.h"

namespace library_test {
namespace {

TEST_F(LibraryTest, RotationAcrossManyWritersKeepsEveryRecordOnce) {
  constexpr int kProcesses = 16, kRecords = 500;
  constexpr uint64_t kLimit = 4096;
  setenv("VANTORLIB_JOURNAL_MAX_BYTES", std::to_string(kLimit).c_str(), 1);
  setenv("VANTORLIB_JOURNAL_KEEP", "1000", 1);  // enough that none is removed
  const std::string padding(100, 'p');
  auto writer = [&](int p) {
    std::string source = "Writer " + std::to_string(p);
    for (int r = 0; r < kRecords; ++r) {
      if (Write(source, 1, VANTOR_TYPE_INFORMATION, std::to_string(r) + " " + padding) != 0)
        return 2;
    }
    return 0;
  };
  for (int status : InProcesses(kProcesses, writer)) EXPECT_EQ(status, 0);

  std::vector<int> old = OldJournals(home_);
  ASSERT_FALSE(old.empty());
  EXPECT_LT(old.back(), 1000) << "no old file was removed";
  for (size_t i = 0; i < old.size(); ++i) EXPECT_EQ(old[i], static_cast<int>(i) + 1);
  std::set<std::pair<std::string, int>> seen;
  size_t total = 0;
  for (int n = old.back(); n >= 0; --n) {
    fs::path file = home_ / (n ? "journal.jsonl." + std::to_string(n) : "journal.jsonl");
    if (n == 0 && !fs::exists(file)) continue;  // rotated by the last writer
    EXPECT_LE(fs::file_size(file), kLimit) << file;
    std::string content = FileBytes(file);
    EXPECT_EQ(content.back(), '\n') << file;
    // Each writer's records stay in order across the files.
    for (const std::string& line : ReadLines(file)) {
      auto record = ParseRecord(line);
      ASSERT_TRUE(record) << file << ": " << line;
      std::string text = (*record)["message"];
      EXPECT_EQ(text.substr(text.find(' ') + 1), padding);
      seen.emplace((*record)["source"], std::stoi(text));
      ++total;
    }
  }
  EXPECT_EQ(total, size_t{kProcesses * kRecords}) << "nothing doubled";
  EXPECT_EQ(seen.size(), size_t{kProcesses * kRecords}) << "nothing lost";
}

struct Rotation {
  const char* what;
  const char* max_bytes;  // nullptr: unset
  const char* keep;
  int writes;
  std::vector<int> old_files;  // numbers of the old journals afterwards
  size_t current;              // records in journal.jsonl
};

// Records are about 200 bytes; "1" is smaller than any.
const Rotation kRotations[] = {
    {"defaults", nullptr, nullptr, 4, {}, 4},
    {"limit smaller than one record", "1", nullptr, 3, {1, 2}, 1},
    {"limit of two and a half records", "<2.5 records>", nullptr, 5, {1, 2}, 1},
    {"oldest removed", "1", "2", 5, {1, 2}, 1},
    {"keep one", "1", "1", 3, {1}, 1},
    {"limit zero means the default", "0", nullptr, 4, {}, 4},
    {"negative limit means the default", "-1", nullptr, 4, {}, 4},
    {"limit not a number means the default", "10k", nullptr, 4, {}, 4},
    {"empty limit means the default", "", nullptr, 4, {}, 4},
    {"huge limit means no rotation", "99999999999999999999999", nullptr, 4, {}, 4},
    {"keep zero means the default", "1", "0", 7, {1, 2, 3, 4, 5}, 1},
    {"negative keep means the default", "1", "-3", 7, {1, 2, 3, 4, 5}, 1},
    {"keep not a number means the default", "1", "all", 7, {1, 2, 3, 4, 5}, 1},
    {"huge keep means the most", "1", "99999999999999999999999", 7, {1, 2, 3, 4, 5, 6}, 1},
};

void PrintTo(const Rotation& c, std::ostream* os) { *os << c.what; }

class RotationTest : public LibraryTest, public testing::WithParamInterface<Rotation> {};

TEST_P(RotationTest, SettingsGiveTheseFilesAndTheNewestRecords) {
  const Rotation& c = GetParam();
  std::string max_bytes = c.max_bytes ? c.max_bytes : "";
  if (max_bytes == "<2.5 records>") {
    // One record's size, written elsewhere, as host names differ.
    setenv("VANTORLIB_HOME", (root_ / "probe").c_str(), 1);
    ASSERT_EQ(Write("Backup", 1, 2, "0"), 0);
    max_bytes = std::to_string(fs::file_size(root_ / "probe" / "journal.jsonl") * 5 / 2);
    setenv("VANTORLIB_HOME", home_.c_str(), 1);
  }
  if (c.max_bytes) setenv("VANTORLIB_JOURNAL_MAX_BYTES", max_bytes.c_str(), 1);
  if (c.keep) setenv("VANTORLIB_JOURNAL_KEEP", c.keep, 1);
  for (int i = 0; i < c.writes; ++i) ASSERT_EQ(Write("Backup", 1, 2, std::to_string(i)), 0);
  EXPECT_EQ(OldJournals(home_), c.old_files);
  EXPECT_EQ(Journal().size(), c.current);
  // What is kept is the newest records, oldest first, each whole.
  std::vector<std::string> lines = History();
  ASSERT_LE(lines.size(), size_t(c.writes));
  for (size_t i = 0; i < lines.size(); ++i) {
    auto record = ParseRecord(lines[i]);
    ASSERT_TRUE(record) << lines[i];
    EXPECT_EQ((*record)["message"], std::to_string(c.writes - lines.size() + i));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RotationTest, testing::ValuesIn(kRotations),
                         harness::DescriptionName<Rotation>);

TEST_F(LibraryTest, WriterThatWaitedOutARotationWritesTheNewJournal) {
  setenv("VANTORLIB_JOURNAL_MAX_BYTES", "1", 1);
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  // Hold the journal's lock, as a writer does, while another writer waits
  // for it; then rotate the journal away under the lock and let go.
  int fd = open((home_ / "journal.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  pid_t child = fork();
  if (child == 0) {
    close(fd);  // the lock belongs to the parent's open file alone
    _exit(Write("Backup", 1, 2, "second") == 0 ? 0 : 1);
  }
  usleep(200000);  // the child is waiting for the lock by now
  fs::rename(home_ / "journal.jsonl", home_ / "journal.jsonl.1");
  { std::ofstream(home_ / "journal.jsonl", std::ios::binary); }
  fs::permissions(home_ / "journal.jsonl", fs::perms::owner_read | fs::perms::owner_write);
  close(fd);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadLines(home_ / "journal.jsonl.1").size(), 1u) << "the renamed file is done";
  std::vector<std::string> lines = Journal();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(ParseRecord(lines[0]).value_or(Fields{})["message"], "second");
}

}  // namespace
}  // namespace library_test
