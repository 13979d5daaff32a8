/*
 * Runs LockedFile against real files in a temporary folder that each test gets fresh and that is
 * removed afterwards. The tests open a file by name relative to the folder's descriptor, then
 * check the returned statuses as plain numbers and the result on disk by path. What they cover is
 * the line feed put before an append, a read that must not create its file, and an append too
 * large for a single write.
 */
#include "vantorlib/common/locked_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/harness/process.h"

namespace {

namespace fs = std::filesystem;
using vantorlib::LockedFile;

class LockedFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/locked-file-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    fd_ = open(pattern, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    close(fd_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string Content(const char* name) const { return harness::ReadWholeFile(folder_ / name); }

  fs::path folder_;
  int fd_ = -1;
};

TEST_F(LockedFileTest, AppendStartsOnALineOfItsOwn) {
  // Content before and after appending "new\n". "torn" lacks a final line feed, so one is written
  // first: 4 + 1 + 4 = 9 bytes. An empty file gets none.
  const std::pair<std::string, std::string> cases[] = {
      {"", "new\n"},
      {"whole\n", "whole\nnew\n"},
      {"torn", "torn\nnew\n"},
      {"\n", "\nnew\n"},
  };
  for (const auto& [before, after] : cases) {
    { std::ofstream(folder_ / "file", std::ios::binary | std::ios::trunc) << before; }
    // The stream above is a temporary, so its bytes are flushed and the file closed before this
    // open.
    LockedFile file(fd_, "file", LockedFile::Access::kLock);
    ASSERT_EQ(file.status(), 0);
    EXPECT_EQ(file.Append("new\n"), 0);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(Content("file"), after) << before;
  }
}

TEST_F(LockedFileTest, MissingFileOpenedForReadingIsNotCreated) {
  LockedFile file(fd_, "missing", LockedFile::Access::kReadWithoutLock);
  EXPECT_EQ(file.status(), 3);
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

TEST_F(LockedFileTest, RecordLargerThanOneWriteIsWrittenWhole) {
  // One write() moves at most 2 GiB less a page; this is more.
  constexpr size_t kSize = (size_t{1} << 31) + 4096;
  struct statvfs space;
  ASSERT_EQ(statvfs(folder_.c_str(), &space), 0);
  // Asks for 1 GiB beyond the record itself, so the test does not fill the disk.
  if (static_cast<uint64_t>(space.f_bavail) * space.f_frsize < kSize + (uint64_t{1} << 30))
    GTEST_SKIP() << "needs 3 GiB free in the temporary folder";
  // Pages never touched read as zeros and take no memory.
  void* bytes = mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(bytes, MAP_FAILED);
  LockedFile file(fd_, "large", LockedFile::Access::kLock);
  ASSERT_EQ(file.status(), 0);
  EXPECT_EQ(file.Append(std::string_view(static_cast<const char*>(bytes), kSize)), 0);
  EXPECT_EQ(file.Close(), 0);
  munmap(bytes, kSize);
  // The file starts empty, so no line feed is added and the size must match exactly.
  EXPECT_EQ(fs::file_size(folder_ / "large"), kSize);
}

}  // namespace
