// A record that cannot be written whole: a file-size limit, a full disk,
// memory running out; and files that end mid-line, which later records
// and names must survive.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/case_name.h"
#include "vantorlib/tests/support/library_test.h"

namespace library_test {
namespace {

// Why a record was not written, in a child whose file system or limits the
// case sets up; the child's result is the status, kCannotArrange, or one of
// these:
constexpr int kLeftBehind = 78;     // the journal did not stay as it was
constexpr int kSignalChanged = 79;  // the caller's signal state changed

struct ShortWrite {
  const char* what;
  int32_t status;
  std::function<bool(const fs::path& home)> arrange;  // false: kCannotArrange
};

bool LimitFileSize(rlim_t bytes) {
  rlimit limit{bytes, bytes};
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// A tiny file system of the child's own, in a mount namespace of its own,
// so that nothing outside the child ever sees it.
bool TinyFileSystem(const fs::path& home) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  fs::create_directories(home);
  if (mount("tmpfs", home.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) return false;
  return Write("Backup", 1, 2, "first") == 0;
}

const ShortWrite kShortWrites[] = {
    {"file-size limit inside the record", 223,
     [](const fs::path& home) { return LimitFileSize(JournalSize(home) + 10); }},
    {"file-size limit below the journal", 223, [](const fs::path&) { return LimitFileSize(0); }},
    {"SIGXFSZ blocked and pending before", 223,
     [](const fs::path&) {
       sigset_t only;
       sigemptyset(&only);
       sigaddset(&only, SIGXFSZ);
       return sigprocmask(SIG_BLOCK, &only, nullptr) == 0 && raise(SIGXFSZ) == 0 &&
              LimitFileSize(0);
     }},
    {"disk full", 112, TinyFileSystem},
};

void PrintTo(const ShortWrite& c, std::ostream* os) { *os << c.what; }

class ShortWriteTest : public LibraryTest, public testing::WithParamInterface<ShortWrite> {};

TEST_P(ShortWriteTest, ReasonIsTheStatusAndNothingIsLeftBehind) {
  const ShortWrite& c = GetParam();
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  int status = InChild([&] {
    // SIGXFSZ keeps its default action, which would end the process.
    signal(SIGXFSZ, SIG_DFL);
    if (!c.arrange(home_)) return kCannotArrange;
    sigset_t mask_before, pending_before, mask_after, pending_after;
    sigprocmask(SIG_BLOCK, nullptr, &mask_before);
    sigpending(&pending_before);
    uintmax_t size = JournalSize(home_);
    int32_t written = Write("Backup", 1, 2, std::string(200000, 'y'));
    if (JournalSize(home_) != size) return kLeftBehind;
    sigprocmask(SIG_BLOCK, nullptr, &mask_after);
    sigpending(&pending_after);
    if (sigismember(&mask_after, SIGXFSZ) != sigismember(&mask_before, SIGXFSZ) ||
        sigismember(&pending_after, SIGXFSZ) != sigismember(&pending_before, SIGXFSZ))
      return kSignalChanged;
    return static_cast<int>(written);
  });
  if (status == kCannotArrange) GTEST_SKIP() << "cannot set up " << c.what << " here";
  EXPECT_EQ(status, c.status);
  std::vector<std::string> lines = Journal();
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) EXPECT_TRUE(ParseRecord(line)) << line;
}

INSTANTIATE_TEST_SUITE_P(Table, ShortWriteTest, testing::ValuesIn(kShortWrites),
                         harness::DescriptionName<ShortWrite>);

TEST_F(LibraryTest, RecordThatDoesNotFitLeavesNoTornLine) {
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  uintmax_t size = fs::file_size(home_ / "journal.jsonl");
  int status = InChild([size] {
    // The file may grow by a few bytes only: the next write falls short.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{size + 10, size + 10};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 99;
    return static_cast<int>(Write("Backup", 1, 2, std::string(500, 'y')));
  });
  EXPECT_NE(status, 0);
  EXPECT_NE(status, 99);
  std::vector<std::string> lines = Journal();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(ParseRecord(lines[0])) << lines[0];
  // The journal goes on with whole records afterwards.
  ASSERT_EQ(Write("Backup", 1, 2, "third"), 0);
  EXPECT_EQ(Journal().size(), 2u);
}

#if defined(__SANITIZE_ADDRESS__)
#define VANTOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOR_ASAN 1
#endif
#endif

#ifndef VANTOR_ASAN
// The child's address space is capped a little above what it uses now, so
// that the library's next large allocation fails.
bool CapAddressSpace() {
  FILE* statm = fopen("/proc/self/statm", "r");
  if (!statm) return false;
  unsigned long pages = 0;
  bool read = fscanf(statm, "%lu", &pages) == 1;
  fclose(statm);
  if (!read) return false;
  rlim_t bytes =
      static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (16u << 20);
  rlimit limit{bytes, bytes};
  return setrlimit(RLIMIT_AS, &limit) == 0;
}
#endif

TEST_F(LibraryTest, OutOfMemoryIsAStatusAndTheCallerLives) {
#ifdef VANTOR_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so no address-space "
                  "limit can be set that leaves it running";
#else
  constexpr size_t kLarge = 64u << 20;
  // A registry too large to read under the cap.
  ASSERT_EQ(Create("Backup"), 0);
  {
    std::ofstream sources(home_ / "sources", std::ios::app | std::ios::binary);
    std::string filler(kLarge, 'x');
    sources << filler << '\n';
  }
  const std::pair<const char*, std::function<int32_t(char* text)> > calls[] = {
      {"CreateNewEventSource",
       [](char*) {
         char name[] = "Other";
         return Loaded().create(name);
       }},
      {"WriteJournalRecord",
       [](char* text) {
         char source[] = "Backup";
         return Loaded().write(source, 1, 2, text);
       }},
  };
  for (const auto& entry : calls) {
    const auto& call = entry.second;
    int status = InChild([&] {
      // The text is made before the cap: encoding it needs as much again.
      std::string text(kLarge, 'a');
      if (!CapAddressSpace()) return kCannotArrange;
      return static_cast<int>(call(text.data()));
    });
    if (status == kCannotArrange) GTEST_SKIP() << "no address-space limit can be set here";
    EXPECT_EQ(status, 8) << entry.first << ": -1 means the caller died";
  }
  EXPECT_EQ(ReadLines(home_ / "sources").size(), 2u);
  EXPECT_FALSE(fs::exists(home_ / "journal.jsonl"));
#endif
}

TEST_F(LibraryTest, JournalEndingMidLineKeepsLaterRecordsWhole) {
  fs::create_directory(home_, root_);
  fs::permissions(home_, fs::perms::owner_all);
  { std::ofstream(home_ / "journal.jsonl", std::ios::binary) << "{\"time\":\"2026-12"; }
  ASSERT_EQ(Write("Backup", 1, 2, "second"), 0);
  ASSERT_EQ(Write("Backup", 1, 2, "third"), 0);
  std::vector<std::string> lines = Journal();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "{\"time\":\"2026-12");
  EXPECT_EQ(ParseRecord(lines[1]).value_or(Fields{})["message"], "second") << lines[1];
  EXPECT_EQ(ParseRecord(lines[2]).value_or(Fields{})["message"], "third") << lines[2];
}

TEST_F(LibraryTest, RegistryEndingMidLineKeepsEveryName) {
  fs::create_directory(home_, root_);
  fs::permissions(home_, fs::perms::owner_all);
  { std::ofstream(home_ / "sources", std::ios::binary) << "Backup"; }
  // Until a writer ends it, a last line without its line feed may be a
  // writer's that is not done, and does not count.
  ASSERT_EQ(Write("Backup", 1, 2, "before"), 0);
  EXPECT_EQ(OnlyRecord()["registered"], "false");
  ASSERT_EQ(Create("Other"), 0);
  EXPECT_EQ(ReadLines(home_ / "sources"), (std::vector<std::string>{"Backup", "Other"}));
  ASSERT_EQ(Write("Backup", 1, 2, "text"), 0);
  ASSERT_EQ(Write("Other", 1, 2, "text"), 0);
  std::vector<std::string> lines = Journal();
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 1; i < lines.size(); ++i)
    EXPECT_EQ(ParseRecord(lines[i]).value_or(Fields{})["registered"], "true") << lines[i];
}

}  // namespace
}  // namespace library_test
