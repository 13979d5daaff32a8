// For the tests of the built library on POSIX: each case loads it as the
// tools do and writes into a home folder of its own, which the fixture
// makes and removes.  The helpers here are those that cases of several
// topics share: a child process to run calls in, an ordinary user, a
// timer that ends a call that hangs, a journal socket of the test's own.
#ifndef VANTOR_VANTORLIB_TESTS_SUPPORT_LIBRARY_TEST_H_
#define VANTOR_VANTORLIB_TESTS_SUPPORT_LIBRARY_TEST_H_

#include <time.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vantorlib/tests/support/loaded_library.h"
#include "vantorlib/tests/support/record_reader.h"

namespace library_test {

namespace fs = std::filesystem;
using record_reader::DecodeBase64;
using record_reader::FileBytes;
using record_reader::ParseRecord;
using record_reader::ReadLines;
using Fields = std::map<std::string, std::string>;

using loaded_library::Create;
using loaded_library::InProcesses;
using loaded_library::Loaded;
using loaded_library::Write;

// Runs `body` in a child process; its result, 0 to 255, is the exit status.
int InChild(const std::function<int()>& body);

// A process without the right to write where the home folder is: root
// drops to an ordinary user for it, as root may write anywhere.
int AsOrdinaryUser(const std::function<int()>& body);

// Makes this process, when root's, that ordinary user's for good; whether
// it could.
bool BecomeOrdinaryUser();

// A child's result when the case cannot be set up here.
constexpr int kCannotArrange = 77;

// Runs `calls` in a child that a timer ends after `seconds`; its result,
// or kHung when the timer ended it.
constexpr int kHung = 80;
int WithinSeconds(unsigned seconds, const std::function<int()>& calls);

bool IsRoot();

// Seconds on the monotonic clock since it was made, for the bounds of a
// wait.
class Stopwatch {
 public:
  Stopwatch();
  double Seconds() const;

 private:
  timespec start_;
};

// The size of the journal in `home`, 0 when there is none.
uintmax_t JournalSize(const fs::path& home);

// The numbers of the old journals present, in ascending order.
std::vector<int> OldJournals(const fs::path& home);

// A home folder made as the library makes it: its owner's alone.
void PrivateFolder(const fs::path& home);

// Every file and folder below `folder`, "" when it holds nothing.
std::string Tree(const fs::path& folder);

// A datagram socket of the test's own, standing in for the journal's, so
// that a record sent to the machine's log can be read back.
class OwnJournalSocket {
 public:
  explicit OwnJournalSocket(const fs::path& path);
  ~OwnJournalSocket();
  OwnJournalSocket(const OwnJournalSocket&) = delete;
  OwnJournalSocket& operator=(const OwnJournalSocket&) = delete;
  bool bound() const { return bound_; }
  // The next datagram that arrived, "" when none did.
  std::string Received() const;

 private:
  fs::path path_;
  int fd_ = -1;
  bool bound_ = false;
};

class LibraryTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::vector<std::string> Journal() const { return ReadLines(home_ / "journal.jsonl"); }

  // Every line of the old journals, oldest first, then of the current one.
  std::vector<std::string> History() const;

  // The one record in the journal, parsed.
  Fields OnlyRecord() const;

  // The history's records as (source, message), and how many lines it has:
  // fewer distinct records than lines is a record written twice.  Fails
  // fatally on a line that is no record (ASSERT_NO_FATAL_FAILURE it).
  struct Counted {
    std::set<std::pair<std::string, std::string>> distinct;
    size_t lines = 0;
  };
  void CountHistory(Counted* counted) const;

  fs::path root_, home_;
};

}  // namespace library_test

#endif  // VANTOR_VANTORLIB_TESTS_SUPPORT_LIBRARY_TEST_H_
