// The writers' locks: another user's lock or a reader's never makes a
// call wait, every wait is bounded whatever signals arrive, and a lock
// removed while held is never trusted.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/case_name.h"
#include "vantorlib/tests/support/library_test.h"
#include "vantorlib/tests/support/lock_holder.h"

namespace library_test {
namespace {

TEST_F(LibraryTest, AnotherUsersLockMakesNoCallWait) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to own the registry and become another user";
  // The machine-wide registry, root's and readable by all, as on a machine.
  setenv("VANTORLIB_DESTINATION", ("journal:" + (root_ / "no-socket").string()).c_str(), 1);
  fs::permissions(root_, fs::perms(0755));
  ASSERT_EQ(Create("Backup"), 0);
  // Another user takes every lock it can: on the list, and on its folder.
  LockHolder holder([&] {
    if (!BecomeOrdinaryUser()) return false;
    int sources = open((home_ / "sources").c_str(), O_RDONLY | O_CLOEXEC);
    int folder = open(home_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int lock = open((home_ / "sources.lock").c_str(), O_RDONLY | O_CLOEXEC);
    return sources >= 0 && flock(sources, LOCK_EX) == 0 && folder >= 0 &&
           flock(folder, LOCK_EX) == 0 && lock < 0;
  });
  EXPECT_TRUE(holder.held()) << "the other user could not take the locks it can, or opened the "
                                "writers' lock";
  // Each call ends at once with its own status: registered, newly
  // registered, and a record that fails only for want of the service.
  int status = WithinSeconds(5, [] {
    if (Create("Backup") != 0) return 1;
    if (Create("Other") != 0) return 2;
    if (Write("Backup", 1, 2, "text") != 1062) return 3;
    return 0;
  });
  holder.Stop();
  EXPECT_EQ(status, 0) << (status == kHung ? "a call waited for the other user's lock" : "");
  EXPECT_EQ(ReadLines(home_ / "sources"), (std::vector<std::string>{"Backup", "Other"}));
  unsetenv("VANTORLIB_DESTINATION");
}

void CountSignal(int) {}

TEST_F(LibraryTest, WaitForTheWritersLockIsBoundedWhateverSignalsArrive) {
  ASSERT_EQ(Create("Backup"), 0);
  // The owner's own writer holds the lock and never lets go.
  int lock = open((home_ / "sources.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  Stopwatch watch;
  int status = WithinSeconds(30, [] {
    // A timer every 0.2 s, as many daemons have, its handler not restarting calls.
    struct sigaction action {};
    action.sa_handler = CountSignal;
    sigaction(SIGALRM, &action, nullptr);
    itimerval every{{0, 200000}, {0, 200000}};
    setitimer(ITIMER_REAL, &every, nullptr);
    // A listed name and a lookup need no lock at all.
    if (Create("Backup") != 0) return 1;
    if (Write("Backup", 1, 2, "text") != 0) return 2;
    int32_t created = Create("Other");
    return created == 1460 ? 0 : created == 0 ? 3 : 4;
  });
  double seconds = watch.Seconds();
  close(lock);
  EXPECT_EQ(status, 0) << (status == kHung ? "the wait went on past 30 s" : "");
  EXPECT_GE(seconds, 9.5);
  EXPECT_LT(seconds, 20.0);
  EXPECT_EQ(ReadLines(home_ / "sources"), std::vector<std::string>{"Backup"});
}

TEST_F(LibraryTest, ReaderOfTheJournalMakesNoWriterWait) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to become another user";
  setenv("VANTORLIB_DESTINATION", "file", 1);
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  // The owner lets another user read the journal, as a log shipper does.
  fs::permissions(root_, fs::perms(0755));
  fs::permissions(home_, fs::perms(0755));
  fs::permissions(home_ / "journal.jsonl", fs::perms(0644));
  LockHolder holder([&] {
    if (!BecomeOrdinaryUser()) return false;
    int journal = open((home_ / "journal.jsonl").c_str(), O_RDONLY | O_CLOEXEC);
    return journal >= 0 && flock(journal, LOCK_EX) == 0;
  });
  EXPECT_TRUE(holder.held()) << "the other user could not lock the journal it reads";
  int status = WithinSeconds(5, [] { return Write("Backup", 1, 2, "second") == 0 ? 0 : 1; });
  holder.Stop();
  EXPECT_EQ(status, 0) << (status == kHung ? "the writer waited for the reader's lock" : "");
  std::vector<std::string> lines = Journal();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(ParseRecord(lines[1]).value_or(Fields{})["message"], "second");
  unsetenv("VANTORLIB_DESTINATION");
}

// A writers' lock removed while one holds it, and made again by the next:
// a writer that waited for the removed one never trusts it, but waits for
// the one at the name, which someone may hold.
struct RemovedLock {
  const char* what;
  const char* lock;
  bool create;  // CreateNewEventSource "Other", else WriteJournalRecord
};

const RemovedLock kRemovedLocks[] = {
    {"journal's lock", "journal.lock", false},
    {"registry's lock", "sources.lock", true},
};

void PrintTo(const RemovedLock& c, std::ostream* os) { *os << c.what; }

class RemovedLockTest : public LibraryTest, public testing::WithParamInterface<RemovedLock> {};

TEST_P(RemovedLockTest, WaiterTakesTheLockAtTheName) {
  const RemovedLock& c = GetParam();
  ASSERT_EQ(Create("Backup"), 0);
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  fs::path lock = home_ / c.lock;
  int removed = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(removed, 0);
  ASSERT_EQ(flock(removed, LOCK_EX), 0);
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(removed);  // the lock belongs to the parent's open file alone
    _exit((c.create ? Create("Other") : Write("Backup", 1, 2, "second")) == 0 ? 0 : 1);
  }
  usleep(200000);  // the child is waiting for the lock by now
  // A clean-up removes the lock; the next writer makes it again and holds it.
  ASSERT_EQ(unlink(lock.c_str()), 0);
  int current = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(current, 0);
  ASSERT_EQ(flock(current, LOCK_EX), 0);
  close(removed);
  usleep(500000);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "went on under the removed lock";
  EXPECT_EQ(Journal().size(), 1u);
  EXPECT_EQ(ReadLines(home_ / "sources"), std::vector<std::string>{"Backup"});
  close(current);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(c.create ? ReadLines(home_ / "sources").size() : Journal().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Table, RemovedLockTest, testing::ValuesIn(kRemovedLocks),
                         harness::DescriptionName<RemovedLock>);

TEST_F(LibraryTest, LocksRemovedOverAndOverLoseNothing) {
  // A clean-up that removes the writers' locks again and again while
  // writers rotate the journal and register the same names.
  setenv("VANTORLIB_JOURNAL_MAX_BYTES", "1000", 1);
  setenv("VANTORLIB_JOURNAL_KEEP", "1000", 1);
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  constexpr int kProcesses = 20, kNames = 30, kRecords = 100;
  pid_t remover = fork();
  if (remover == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) {
      unlink((home_ / "journal.lock").c_str());
      unlink((home_ / "sources.lock").c_str());
      usleep(200);
    }
  }
  std::vector<int> results = InProcesses(kProcesses, [](int p) {
    for (int n = 0; n < kNames; ++n)
      if (Create("Source " + std::to_string(n)) != 0) return 1;
    for (int r = 0; r < kRecords; ++r)
      if (Write("Writer " + std::to_string(p), 1, 4, std::to_string(r)) != 0) return 2;
    return 0;
  });
  kill(remover, SIGKILL);
  waitpid(remover, nullptr, 0);
  for (int result : results) EXPECT_EQ(result, 0);
  Counted counted;
  ASSERT_NO_FATAL_FAILURE(CountHistory(&counted));
  const auto& seen = counted.distinct;
  size_t total = counted.lines;
  EXPECT_EQ(seen.size(), size_t{kProcesses * kRecords + 1}) << "records lost";
  EXPECT_EQ(total, seen.size()) << "records doubled";
  std::vector<std::string> lines = ReadLines(home_ / "sources");
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), size_t{kNames});
  EXPECT_EQ(lines.size(), size_t{kNames}) << "names listed twice";
}

TEST_F(LibraryTest, WaitForTheJournalsLockIsBoundedWhateverSignalsArrive) {
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  // The owner's own writer holds the lock and never lets go.
  int lock = open((home_ / "journal.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  Stopwatch watch;
  int status = WithinSeconds(30, [] {
    // A timer every 0.2 s, its handler not restarting calls; a timer of
    // its own, so that the alarm that ends a hung call stays.
    struct sigaction action {};
    action.sa_handler = CountSignal;
    sigaction(SIGUSR1, &action, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGUSR1;
    timer_t timer;
    itimerspec every{{0, 200000000}, {0, 200000000}};
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0 ||
        timer_settime(timer, 0, &every, nullptr) != 0)
      return kCannotArrange;
    int32_t written = Write("Backup", 1, 2, "second");
    return written == 1460 ? 0 : written == 0 ? 1 : 2;
  });
  double seconds = watch.Seconds();
  close(lock);
  ASSERT_NE(status, kCannotArrange) << "no timer can be made here";
  EXPECT_EQ(status, 0) << (status == kHung ? "the wait went on past 30 s" : "");
  EXPECT_GE(seconds, 9.5);
  EXPECT_LT(seconds, 20.0);
  EXPECT_EQ(Journal().size(), 1u);
}

// One call that finds its two locks held one after the other, neither of
// them for its whole time: the owner's own process holds the first for 8 s
// and the second for longer.  The call has 10 s in all, not 10 s for each.
struct TwoLocks {
  const char* what;
  const char* first;
  const char* second;
  bool create;  // CreateNewEventSource "Other", else WriteJournalRecord
};

const TwoLocks kTwoLocks[] = {
    {"journal", "journal.lock", "journal.jsonl", false},
    {"registry", "sources.lock", "sources", true},
};

void PrintTo(const TwoLocks& c, std::ostream* os) { *os << c.what; }

class TwoLocksTest : public LibraryTest, public testing::WithParamInterface<TwoLocks> {};

TEST_P(TwoLocksTest, OneCallWaitsTenSecondsForAllItsLocks) {
  const TwoLocks& c = GetParam();
  ASSERT_EQ(Create("Backup"), 0);
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  int first = -1;
  LockHolder holder(
      [&] {
        first = open((home_ / c.first).c_str(), O_RDWR | O_CLOEXEC);
        int second = open((home_ / c.second).c_str(), O_RDWR | O_CLOEXEC);
        return first >= 0 && second >= 0 && flock(first, LOCK_EX) == 0 &&
               flock(second, LOCK_EX) == 0;
      },
      [&] {
        sleep(8);
        close(first);
      });
  ASSERT_TRUE(holder.held());
  Stopwatch watch;
  int status = WithinSeconds(30, [&] {
    int32_t called = c.create ? Create("Other") : Write("Backup", 1, 2, "second");
    return called == 1460 ? 0 : called == 0 ? 1 : 2;
  });
  double seconds = watch.Seconds();
  holder.Stop();
  EXPECT_EQ(status, 0) << (status == 1 ? "the call took the second lock after " : "after ")
                       << seconds << " s";
  EXPECT_GE(seconds, 9.5);
  EXPECT_LT(seconds, 10.5) << "each lock waited for with a time of its own";
  EXPECT_EQ(Journal().size(), 1u);
  EXPECT_EQ(ReadLines(home_ / "sources"), std::vector<std::string>{"Backup"});
}

INSTANTIATE_TEST_SUITE_P(Table, TwoLocksTest, testing::ValuesIn(kTwoLocks),
                         harness::DescriptionName<TwoLocks>);

}  // namespace
}  // namespace library_test
