#include "vantorlib/registry/source_list.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/harness/process.h"
#include "vantorlib/common/status.h"

namespace {

namespace fs = std::filesystem;
using namespace vantorlib;

constexpr SourceListRules kHomeRules{0600, false, false};
constexpr SourceListRules kMachineRules{0644, true, true};
// The bytes of the index's header, before its table.
constexpr size_t kIndexHeader = 128;

// "svc-000001" to "svc-COUNT", a line each: a list large enough for an
// index, with names of one length so that a change in place keeps its size.
std::string ServiceList(int count) {
  std::string list;
  char line[32];
  for (int i = 1; i <= count; ++i) {
    snprintf(line, sizeof line, "svc-%06d\n", i);
    list += line;
  }
  return list;
}

class SourceListTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantorlib-sources-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    folder_ = open(pattern, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder_, 0);
  }
  void TearDown() override {
    close(folder_);
    fs::remove_all(root_);
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  void AppendBytes(const std::string& bytes) {
    std::ofstream(root_ / "sources", std::ios::binary | std::ios::app) << bytes;
  }
  std::string Sources() { return harness::ReadWholeFile(root_ / "sources"); }
  // Whether the index was made from, or kept up with, the list as it is:
  // the size it names (its fourth word) is the list's.
  bool IndexIsOfTheList() {
    std::string index = harness::ReadWholeFile(root_ / "sources.index");
    uint64_t size = 0;
    if (index.size() >= 32) memcpy(&size, index.data() + 24, sizeof size);
    return size == fs::file_size(root_ / "sources");
  }
  // The index's header, word by word.
  std::vector<uint64_t> IndexHeader() {
    std::string index = harness::ReadWholeFile(root_ / "sources.index");
    std::vector<uint64_t> words(kIndexHeader / 8, 0);
    if (index.size() >= kIndexHeader) memcpy(words.data(), index.data(), kIndexHeader);
    return words;
  }
  // Whether the index may say a name is not listed without the list read:
  // it was checked (its last two words) after the list's last change.
  bool IndexChecked() {
    std::vector<uint64_t> h = IndexHeader();
    auto older = [&](size_t seconds) {
      return h[seconds] < h[14] || (h[seconds] == h[14] && h[seconds + 1] < h[15]);
    };
    return IndexIsOfTheList() && (h[14] != 0 || h[15] != 0) && older(4) && older(6);
  }
  // The header of the index rewritten to name the list's state now, as a
  // file system whose clock ticks coarsely leaves it after a change in
  // place in the tick the index was written in.
  void IndexNamesTheListAsItIs() {
    struct stat info;
    ASSERT_EQ(stat((root_ / "sources").c_str(), &info), 0);
    const uint64_t state[] = {
        static_cast<uint64_t>(info.st_dev),          static_cast<uint64_t>(info.st_ino),
        static_cast<uint64_t>(info.st_size),         static_cast<uint64_t>(info.st_ctim.tv_sec),
        static_cast<uint64_t>(info.st_ctim.tv_nsec), static_cast<uint64_t>(info.st_mtim.tv_sec),
        static_cast<uint64_t>(info.st_mtim.tv_nsec), static_cast<uint64_t>(info.st_uid)};
    int fd = open((root_ / "sources.index").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, state, sizeof state, 8), static_cast<ssize_t>(sizeof state));
    close(fd);
  }
  // Writes `bytes` over the list at `offset`, its size the same.
  void ChangeInPlace(size_t offset, const std::string& bytes) {
    int fd = open((root_ / "sources").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
  bool Listed(const std::string& name, const SourceListRules& rules = kHomeRules) {
    bool listed = true;
    EXPECT_EQ(FindSource(folder_, name, rules, &listed), kOk) << name;
    return listed;
  }

  fs::path root_;
  int folder_ = -1;
};

// A list far larger than the size from which an index pays, with lines
// that differ from the names looked up by a prefix, a suffix or a byte
// after a NUL, and a last line a writer has not ended yet.
std::string LargeList() {
  std::string list;
  char line[32];
  for (int i = 1; i <= 100000; ++i) {
    snprintf(line, sizeof line, "svc-%07d\n", i);
    list += line;
    if (i == 50000) list += std::string("Back\0up\nBackup Nightly\nNightly\n", 31);
  }
  return list + "Torn";
}

// The answers for LargeList(), whatever the state of the index.
const std::pair<std::string, bool> kAnswers[] = {
    {"svc-0000001", true},
    {"svc-0100000", true},  // the last whole line
    {"svc-0099999", true},
    {"svc-010000", false},    // a prefix of the last whole line
    {"vc-0100000", false},    // a suffix
    {"svc-01000000", false},  // longer
    {"svc-0100001", false},
    {"Backup", false},  // a prefix of "Backup Nightly"
    {"Nightly", true},
    {"Night", false},
    {"Back", false},  // up to a NUL
    {std::string("Back\0up", 7), true},
    {"Torn", false},  // not ended by its line feed
    {"Nightly\nsvc-0050001", false},
};

// The whole lines of `list` that a reader taking it in pieces of 64 KiB
// finds split between two of them.
std::vector<std::string> SplitLines(const std::string& list) {
  std::vector<std::string> lines;
  for (size_t at = 65536; at < list.size(); at += 65536) {
    size_t start = list.rfind('\n', at - 1) + 1, end = list.find('\n', at);
    if (start < at && end != std::string::npos) lines.push_back(list.substr(start, end - start));
  }
  return lines;
}

void ExpectAnswers(const std::function<bool(const std::string&)>& listed, const char* state,
                   const std::vector<std::pair<std::string, bool>>& changed = {}) {
  for (auto [name, expected] : kAnswers) {
    for (const auto& [other, now] : changed)
      if (other == name) expected = now;
    EXPECT_EQ(listed(name), expected) << state << ": " << name;
  }
  for (const auto& [name, now] : changed) EXPECT_EQ(listed(name), now) << state << ": " << name;
}

TEST_F(SourceListTest, LargeListAnswersAsTheListSaysWhateverItsIndex) {
  for (const SourceListRules& rules : {kHomeRules, kMachineRules}) {
    const std::string list = LargeList();
    Write("sources", list);
    fs::remove(root_ / "sources.index");
    auto listed = [&](const std::string& name) { return Listed(name, rules); };
    ExpectAnswers(listed, "no index");
    const std::vector<std::string> split = SplitLines(list);
    EXPECT_GT(split.size(), 10u);
    for (const std::string& name : split) EXPECT_TRUE(listed(name)) << "no index: " << name;

    // Registering a listed name makes the index, and changes no list.
    ASSERT_EQ(AddSource(folder_, "svc-0000007", rules), kOk);
    ASSERT_TRUE(fs::is_regular_file(root_ / "sources.index"));
    EXPECT_EQ(fs::status(root_ / "sources.index").permissions() & fs::perms::all,
              fs::perms(rules.file_mode));
    EXPECT_EQ(Sources(), list);
    ExpectAnswers(listed, "index");
    for (const std::string& name : split) EXPECT_TRUE(listed(name)) << "index: " << name;

    // Registering the name of the last line, that a killed writer left
    // without its line feed, ends it rather than listing it twice.
    ASSERT_EQ(AddSource(folder_, "Torn", rules), kOk);
    EXPECT_EQ(Sources(), list + "\n");
    ExpectAnswers(listed, "ended", {{"Torn", true}});
    EXPECT_TRUE(IndexIsOfTheList()) << "ended";

    // Names appended by a writer that leaves the index alone, as earlier
    // releases do, count at once.
    AppendBytes("Late\n");
    ExpectAnswers(listed, "appended to", {{"Torn", true}, {"Late", true}});
    EXPECT_FALSE(IndexIsOfTheList()) << "appended to";

    // The next registration makes the index again; the ones after add to it.
    ASSERT_EQ(AddSource(folder_, "Other", rules), kOk);
    EXPECT_TRUE(IndexIsOfTheList()) << "index again";
    for (const char* name : {"Another", "Late", "Yet another", "Other"})
      ASSERT_EQ(AddSource(folder_, name, rules), kOk) << name;
    EXPECT_EQ(Sources(), list + "\nLate\nOther\nAnother\nYet another\n");
    EXPECT_TRUE(IndexIsOfTheList()) << "added to";
    ExpectAnswers(listed, "added to",
                  {{"Torn", true},
                   {"Late", true},
                   {"Other", true},
                   {"Another", true},
                   {"Yet another", true},
                   {"Yet", false}});

    // A list changed in place, to the same size: the index says what no
    // longer is, and does not know what now is.  Timestamps move by a
    // clock tick, not by every write: the change comes after one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string edited = Sources();
    size_t at = edited.find("svc-0100000\n");
    edited.replace(at, 4, "new-");
    int fd = open((root_ / "sources").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "new-", 4, static_cast<off_t>(at)), 4);
    close(fd);
    ASSERT_EQ(Sources(), edited);
    ExpectAnswers(listed, "edited",
                  {{"Torn", true},
                   {"Late", true},
                   {"Other", true},
                   {"Another", true},
                   {"svc-0100000", false},
                   {"new-0100000", true}});
  }
}

// From just large enough for an index to well past the room it was made
// with, one registration at a time.
TEST_F(SourceListTest, AnIndexGrowsWithItsList) {
  std::string list;
  char line[32];
  for (int i = 1; i <= 5500; ++i) {
    snprintf(line, sizeof line, "svc-%07d\n", i);
    list += line;
  }
  ASSERT_GE(list.size(), 64u * 1024);
  Write("sources", list);
  ASSERT_EQ(AddSource(folder_, "svc-0000001", kHomeRules), kOk);
  const uint64_t made_with = fs::file_size(root_ / "sources.index");
  for (int i = 5501; i <= 15000; ++i) {
    snprintf(line, sizeof line, "svc-%07d", i);
    ASSERT_EQ(AddSource(folder_, line, kHomeRules), kOk) << line;
    list += line;
    list += '\n';
  }
  EXPECT_EQ(Sources(), list);
  EXPECT_TRUE(IndexIsOfTheList());
  EXPECT_GT(fs::file_size(root_ / "sources.index"), made_with);
  for (int i = 1; i <= 15001; i += 7) {
    snprintf(line, sizeof line, "svc-%07d", i);
    EXPECT_EQ(Listed(line), i <= 15000) << line;
  }
}

// Under a file-size limit that the list is below and its index is not,
// registrations go on, as not all of the index may be written.
TEST_F(SourceListTest, AFileSizeLimitBelowTheIndexCostsOnlyTheIndex) {
  std::string list;
  char line[32];
  for (int i = 1; i <= 9000; ++i) {
    snprintf(line, sizeof line, "svc-%07d\n", i);
    list += line;
  }
  Write("sources", list);
  ASSERT_EQ(AddSource(folder_, "svc-0000001", kHomeRules), kOk);
  ASSERT_GT(fs::file_size(root_ / "sources.index"), 2 * list.size());
  for (bool index : {true, false}) {
    if (!index) fs::remove(root_ / "sources.index");
    std::string names;
    pid_t child = fork();
    if (child == 0) {
      rlimit limit{list.size() + 4096, list.size() + 4096};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(99);
      for (int i = 0; i < 20; ++i) {
        snprintf(line, sizeof line, "new-%d-%d", index, i);
        if (int32_t status = AddSource(folder_, line, kHomeRules); status != kOk) _exit(status);
      }
      _exit(0);
    }
    for (int i = 0; i < 20; ++i)
      names += "new-" + std::to_string(index) + "-" + std::to_string(i) + "\n";
    list += names;
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "index " << index << ": " << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "")
        << " " << WEXITSTATUS(status);
    EXPECT_EQ(Sources(), list) << "index " << index;
    EXPECT_TRUE(Listed("new-" + std::to_string(index) + "-19")) << "index " << index;
    EXPECT_FALSE(fs::exists(root_ / "sources.index.new")) << "index " << index;
  }
}

TEST_F(SourceListTest, AnIndexThatIsNotSoundIsNotUsed) {
  const std::string list = LargeList() + "\n";
  Write("sources", list);
  ASSERT_EQ(AddSource(folder_, "svc-0000001", kHomeRules), kOk);
  const std::string index = harness::ReadWholeFile(root_ / "sources.index");
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"no index", [&] { fs::remove(root_ / "sources.index"); }},
      {"cut short", [&] { Write("sources.index", index.substr(0, index.size() - 8)); }},
      {"only zeros", [&] { Write("sources.index", std::string(index.size(), '\0')); }},
      {"every slot taken",
       [&] {
         std::string full = index;
         for (size_t i = kIndexHeader; i < full.size(); ++i) full[i] = '\x7f';
         Write("sources.index", full);
       }},
      {"of another list",
       [&] {
         // As large, the first name another: made for that list, then put here.
         fs::create_directory(root_ / "other");
         std::string other_list = list;
         std::ofstream(root_ / "other" / "sources") << other_list.replace(0, 4, "abc-");
         int other = open((root_ / "other").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
         EXPECT_EQ(AddSource(other, "abc-0000001", kHomeRules), kOk);
         close(other);
         fs::remove(root_ / "sources.index");
         fs::copy_file(root_ / "other" / "sources.index", root_ / "sources.index");
       }},
      {"a link to the list's own",
       [&] {
         Write("elsewhere.index", index);
         fs::remove(root_ / "sources.index");
         fs::create_symlink(root_ / "elsewhere.index", root_ / "sources.index");
       }},
      {"a FIFO",
       [&] {
         fs::remove(root_ / "sources.index");
         ASSERT_EQ(mkfifo((root_ / "sources.index").c_str(), 0600), 0);
       }},
      {"a folder",
       [&] {
         fs::remove(root_ / "sources.index");
         fs::create_directory(root_ / "sources.index");
       }},
  };
  for (const auto& c : cases) {
    fs::remove_all(root_ / "sources.index");
    fs::remove_all(root_ / "other");
    fs::remove(root_ / "elsewhere.index");
    // The index of the very list that is there, then spoiled.
    ASSERT_EQ(AddSource(folder_, "svc-0000001", kHomeRules), kOk) << c.what;
    c.make();
    ExpectAnswers([&](const std::string& name) { return Listed(name); }, c.what,
                  {{"Torn", true}, {"abc-0000001", false}});
    EXPECT_EQ(Sources(), list) << c.what;
  }
}

// An index under a header it was not made for: whoever may write the index
// may write the list too, so what such an index leaves out goes unseen
// without reading the list; what it points to is still checked, so that it
// never lists a name that the list does not hold.
TEST_F(SourceListTest, AnIndexListsOnlyWhatTheListHolds) {
  const std::string list = LargeList();
  Write("sources", list);
  ASSERT_EQ(AddSource(folder_, "svc-0000001", kHomeRules), kOk);
  // The words that name the list's state, up to the other index's key.
  const std::string header = harness::ReadWholeFile(root_ / "sources.index").substr(0, 96);
  // As large, its first name another: the line that its index points to
  // for that name is another here.
  fs::create_directory(root_ / "other");
  std::string other_list = list;
  std::ofstream(root_ / "other" / "sources") << other_list.replace(0, 4, "abc-");
  int other = open((root_ / "other").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(AddSource(other, "abc-0000001", kHomeRules), kOk);
  close(other);
  std::string forged = harness::ReadWholeFile(root_ / "other" / "sources.index");
  Write("sources.index", forged.replace(0, header.size(), header));
  EXPECT_FALSE(Listed("abc-0000001"));
  for (const auto& [name, expected] : kAnswers) {
    if (!expected) {
      EXPECT_FALSE(Listed(name)) << name;
    }
  }
  EXPECT_TRUE(Listed("svc-0100000"));
}

TEST_F(SourceListTest, AListedNameNeverWaitsForTheIndex) {
  const std::string list = LargeList() + "\n";
  Write("sources", list);
  fs::permissions(root_ / "sources", fs::perms(0640));
  int lock = open((root_ / "sources.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(AddSource(folder_, "svc-0000001", kMachineRules), kOk);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(fs::exists(root_ / "sources.index"));
  close(lock);
  // Once the lock is free the index is made, and the list, whose mode is
  // its owner's choice, left as it was.
  EXPECT_EQ(AddSource(folder_, "svc-0000001", kMachineRules), kOk);
  EXPECT_TRUE(fs::is_regular_file(root_ / "sources.index"));
  EXPECT_EQ(Sources(), list);
  EXPECT_EQ(fs::status(root_ / "sources").permissions() & fs::perms::all, fs::perms(0640));
}

TEST_F(SourceListTest, NoRegularFileInPlaceOfTheListNeverHangs) {
  if (geteuid() != 0) GTEST_SKIP() << "a device file needs root to make";
  const struct {
    const char* what;
    std::function<int()> make;
  } cases[] = {
      {"a FIFO", [&] { return mkfifo((root_ / "sources").c_str(), 0600); }},
      {"a device",
       [&] { return mknod((root_ / "sources").c_str(), S_IFCHR | 0600, makedev(1, 3)); }},
  };
  for (const auto& c : cases) {
    fs::remove(root_ / "sources");
    ASSERT_EQ(c.make(), 0) << c.what;
    bool listed = true;
    EXPECT_EQ(FindSource(folder_, "Backup", kHomeRules, &listed), kAccessDenied) << c.what;
    EXPECT_FALSE(listed) << c.what;
    EXPECT_EQ(FindSource(folder_, "Backup", kMachineRules, &listed), kOk) << c.what;
    EXPECT_FALSE(listed) << c.what;
    EXPECT_EQ(AddSource(folder_, "Backup", kHomeRules), kAccessDenied) << c.what;
  }
}

// The index last written in the very tick of the file system's clock that
// the list is then changed in, in place and to the same size: the list's
// state is as the index names it, and only the list can say what it lists.
// Faked here with a header rewritten to name the changed list; on a file
// system whose clock ticks coarsely, as it comes, in the next test.
TEST_F(SourceListTest, AChangeInPlaceInTheTickOfTheIndexIsSeen) {
  std::string list = ServiceList(8000);
  Write("sources", list);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(AddSource(folder_, "svc-000001", kHomeRules), kOk);
  ASSERT_TRUE(IndexChecked());
  for (const SourceListRules& rules : {kHomeRules, kMachineRules}) {
    const std::string name = rules.keep_file_mode ? "svc-000020" : "svc-000010";
    const std::string fixed = "fix" + name.substr(3);
    ChangeInPlace(list.find(name + "\n"), "fix");
    IndexNamesTheListAsItIs();
    EXPECT_TRUE(Listed(fixed, rules)) << fixed;
    EXPECT_FALSE(Listed(name, rules)) << name;
    EXPECT_FALSE(Listed("svc-999999", rules));
    // Its owner checks it again once the clock has moved on, so that the
    // lookups after it need not read the list; they still answer right.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(Listed("svc-999999", rules));
    EXPECT_TRUE(IndexChecked());
    EXPECT_TRUE(Listed(fixed, rules)) << fixed;
    EXPECT_FALSE(Listed(name, rules)) << name;
  }
  // A name added in place is not yet checked against the rest of the
  // list, which may have changed in that same tick; a lookup a tick later
  // checks it.
  ASSERT_EQ(AddSource(folder_, "svc-new", kHomeRules), kOk);
  EXPECT_TRUE(IndexIsOfTheList());
  EXPECT_FALSE(IndexChecked());
  ChangeInPlace(list.find("svc-000030\n"), "fix");
  IndexNamesTheListAsItIs();
  EXPECT_TRUE(Listed("fix-000030"));
  EXPECT_TRUE(Listed("svc-new"));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(Listed("svc-000030"));
  EXPECT_TRUE(IndexChecked());
}

// The same on ext2 with 128-byte inodes, whose times are whole seconds:
// a registration, then in the same second a line of the list corrected in
// place, to the same size; with the index made from nothing, and with one
// added to in place.
TEST_F(SourceListTest, OnACoarseClockAChangeInPlaceIsSeen) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a file system image needs root";
  const fs::path image = root_ / "ext2.img", mounted = root_ / "mounted";
  fs::create_directory(mounted);
  const std::string make = "truncate -s 32M '" + image.string() + "' && mkfs.ext2 -q -F -I 128 '" +
                           image.string() + "' >/dev/null 2>&1 && mount -o loop '" +
                           image.string() + "' '" + mounted.string() + "' 2>/dev/null";
  if (std::system(make.c_str()) != 0)
    GTEST_SKIP() << "no ext2 image could be made and mounted here (e2fsprogs, a loop device)";
  // The fixture's folder is the mounted one for this test.
  const fs::path outer_root = root_;
  const int outer_folder = folder_;
  struct Unmount {
    fs::path& root;
    int& folder;
    fs::path outer_root, mounted;
    int outer_folder;
    ~Unmount() {
      close(folder);
      folder = outer_folder;
      root = outer_root;
      umount(mounted.c_str());
    }
  } unmount{root_, folder_, outer_root, mounted, outer_folder};
  root_ = mounted / "home";
  fs::create_directory(root_);
  fs::permissions(root_, fs::perms(0700));
  folder_ = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder_, 0);
  std::string list = ServiceList(8000);
  Write("sources", list);
  // At the start of a second, so that what follows stays in it.
  auto next_second = [] {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::this_thread::sleep_for(std::chrono::nanoseconds(1'050'000'000 - now.tv_nsec));
  };
  auto same_second = [&] {
    struct stat sources, index;
    return stat((root_ / "sources").c_str(), &sources) == 0 &&
           stat((root_ / "sources.index").c_str(), &index) == 0 &&
           sources.st_mtim.tv_sec == index.st_mtim.tv_sec && sources.st_mtim.tv_nsec == 0;
  };
  const struct {
    const char* what;
    const char* added;
    int corrected;
  } cases[] = {{"made", "svc-new", 10}, {"added to", "svc-newer", 20}};
  char line[32];
  for (const auto& c : cases) {
    if (fs::exists(root_ / "sources.index")) {
      // Checked a second later by its owner's lookup: now added to.
      next_second();
      EXPECT_FALSE(Listed("svc-999999")) << c.what;
      ASSERT_TRUE(IndexChecked()) << c.what;
    }
    next_second();
    ASSERT_EQ(AddSource(folder_, c.added, kHomeRules), kOk) << c.what;
    snprintf(line, sizeof line, "svc-%06d\n", c.corrected);
    ChangeInPlace(list.find(line), "fix");
    ASSERT_TRUE(same_second()) << c.what << ": the second went by";
    ASSERT_TRUE(IndexIsOfTheList()) << c.what;
    snprintf(line, sizeof line, "fix-%06d", c.corrected);
    EXPECT_TRUE(Listed(line)) << c.what << ": " << line;
    EXPECT_TRUE(Listed(c.added)) << c.what;
    snprintf(line, sizeof line, "svc-%06d", c.corrected);
    EXPECT_FALSE(Listed(line)) << c.what << ": " << line;
  }
}

// The hash the index had before it had a key of its own: FNV-1a, then mixed.
uint64_t UnkeyedHash(std::string_view line) {
  uint64_t h = 0xcbf29ce484222325;
  for (unsigned char c : line) h = (h ^ c) * 0x100000001b3;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccd;
  h ^= h >> 33;
  return h;
}

// `count` names "tenant-<hex>" whose unkeyed hashes all fall in the first 32
// slots of a table of 2^15, where `count` names of that length go; with
// `colliding` false, as many names of the same kind that do not.
std::vector<std::string> CraftedNames(size_t count, bool colliding) {
  std::vector<std::string> names;
  char name[32];
  for (uint64_t i = 0; names.size() < count; ++i) {
    int n = snprintf(name, sizeof name, "tenant-%llx", static_cast<unsigned long long>(i));
    if (((UnkeyedHash(std::string_view(name, static_cast<size_t>(n))) & 0x7fff) < 32) == colliding)
      names.emplace_back(name, static_cast<size_t>(n));
  }
  return names;
}

double CpuMicroseconds(const std::function<void()>& run) {
  timespec from, to;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &from);
  run();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &to);
  return (to.tv_sec - from.tv_sec) * 1e6 + (to.tv_nsec - from.tv_nsec) / 1e3;
}

double MedianMicroseconds(const std::function<void()>& run) {
  std::vector<double> times;
  for (int i = 0; i < 31; ++i) times.push_back(CpuMicroseconds(run));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Names chosen to fall into one run of slots of an index without a key: a
// lookup costs no more with the index than with the list read, and making
// the index costs no more than for names that do not collide.
TEST_F(SourceListTest, NamesChosenToCollideCostNoMoreThanReadingTheList) {
  std::vector<std::string> crafted = CraftedNames(10001, true);
  const std::string absent = crafted.back();
  crafted.pop_back();
  double made[2];
  for (bool colliding : {false, true}) {
    std::string list;
    for (const std::string& name : colliding ? crafted : CraftedNames(10000, false))
      list += name + "\n";
    ASSERT_GE(list.size(), 64u * 1024);
    fs::remove(root_ / "sources.index");
    Write("sources", list);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    made[colliding] = CpuMicroseconds(
        [&] { EXPECT_EQ(AddSource(folder_, list.substr(0, list.find('\n')), kHomeRules), kOk); });
    ASSERT_TRUE(IndexIsOfTheList()) << colliding;
  }
  EXPECT_LE(made[true], 3 * made[false] + 2000) << "making the index of names that collide";
  for (const auto& answer : {std::pair{crafted.back(), true}, std::pair{absent, false}}) {
    const std::string& name = answer.first;
    const bool listed = answer.second;
    double with = MedianMicroseconds([&] { EXPECT_EQ(Listed(name), listed) << name; });
    fs::rename(root_ / "sources.index", root_ / "aside");
    double without = MedianMicroseconds([&] { EXPECT_EQ(Listed(name), listed) << name; });
    fs::rename(root_ / "aside", root_ / "sources.index");
    EXPECT_LE(with, without * 5 / 4)
        << name << ": " << with << " us with the index, " << without << " us reading the list";
  }
}

// A power cut after names were added to the index in place may keep its
// header on disk without the slots of those names: each is still listed.
TEST_F(SourceListTest, AnIndexAddedToInPlaceLosesNoNameToAPowerCut) {
  std::string list = ServiceList(8000);
  Write("sources", list);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(AddSource(folder_, "svc-000001", kHomeRules), kOk);
  ASSERT_TRUE(IndexChecked());
  std::vector<uint64_t> offsets;
  for (int i = 0; i < 5; ++i) {
    offsets.push_back(Sources().size());
    ASSERT_EQ(AddSource(folder_, "late-" + std::to_string(i), kHomeRules), kOk);
  }
  ASSERT_TRUE(IndexIsOfTheList());
  std::string index = harness::ReadWholeFile(root_ / "sources.index");
  size_t lost = 0;
  for (size_t at = kIndexHeader; at + 8 <= index.size(); at += 8) {
    uint64_t slot;
    memcpy(&slot, index.data() + at, sizeof slot);
    for (uint64_t offset : offsets) {
      if (slot != 0 && (slot & ((uint64_t{1} << 40) - 1)) == offset + 1) {
        memset(index.data() + at, 0, 8);
        ++lost;
      }
    }
  }
  ASSERT_EQ(lost, offsets.size());
  Write("sources.index", index);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Listed("late-" + std::to_string(i))) << i;
  EXPECT_FALSE(Listed("late-5"));
}

}  // namespace
