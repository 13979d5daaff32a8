// Many writers at once through the library: processes, thousands of
// threads, and children forked while threads write.
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "contract/vantorlib.h"
#include "vantorlib/tests/support/library_test.h"

namespace library_test {
namespace {

TEST_F(LibraryTest, ManyProcessesAtOnceLoseAndInterleaveNothing) {
  constexpr int kProcesses = 16, kRecords = 500;
  // Long records, so that interleaved writes would show.
  const std::string padding(2000, 'x');
  auto writer = [&](int p) {
    std::string source = "Writer " + std::to_string(p);
    // Every process registers the shared name too: it must be listed once.
    if (Create(source) != 0 || Create("Shared") != 0) return 1;
    for (int r = 0; r < kRecords; ++r) {
      if (Write(source, 1, VANTOR_TYPE_INFORMATION, std::to_string(r) + " " + padding) != 0)
        return 2;
    }
    return 0;
  };
  for (int status : InProcesses(kProcesses, writer)) EXPECT_EQ(status, 0);

  std::vector<std::string> lines = History();
  ASSERT_EQ(lines.size(), size_t{kProcesses * kRecords});
  std::set<std::pair<std::string, std::string>> seen;
  std::set<std::string> ids;
  for (const std::string& line : lines) {
    auto record = ParseRecord(line);
    ASSERT_TRUE(record) << line.substr(0, 200);
    EXPECT_EQ((*record)["registered"], "true");
    std::string text = (*record)["message"];
    EXPECT_EQ(text.substr(text.find(' ') + 1), padding);
    seen.emplace((*record)["source"], text.substr(0, text.find(' ')));
    ids.insert((*record)["record_id"]);
  }
  EXPECT_EQ(seen.size(), size_t{kProcesses * kRecords});
  // Forked from one parent, writing at the same moment, no two share one.
  EXPECT_EQ(ids.size(), size_t{kProcesses * kRecords});
  std::vector<std::string> sources = ReadLines(home_ / "sources");
  EXPECT_EQ(sources.size(), size_t{kProcesses + 1});
  EXPECT_EQ(std::set<std::string>(sources.begin(), sources.end()).size(), sources.size());
}

// Far more threads in the library at once than ever before, in a program
// allowed as many files as services often are: every call is written.
TEST_F(LibraryTest, ThousandsOfThreadsAtOnceAllWrite) {
  constexpr int kThreads = 1500, kRecords = 3;
  setenv("VANTORLIB_DESTINATION", "file", 1);
  int status = WithinSeconds(120, [] {
    rlimit files{8192, 8192};
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) return static_cast<int>(kCannotArrange);
    pthread_barrier_t together;
    pthread_barrier_init(&together, nullptr, kThreads);
    std::atomic<int> failures{0}, last{0};
    struct Shared {
      pthread_barrier_t* together;
      std::atomic<int>* failures;
      std::atomic<int>* last;
    } shared{&together, &failures, &last};
    auto run = [](void* argument) -> void* {
      Shared* shared = static_cast<Shared*>(argument);
      pthread_barrier_wait(shared->together);
      for (int r = 0; r < kRecords; ++r) {
        if (int32_t written = Write("Many", 1, 4, std::to_string(r)); written != 0) {
          ++*shared->failures;
          *shared->last = written;
        }
      }
      return nullptr;
    };
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, 256 * 1024);
    std::vector<pthread_t> threads(kThreads);
    for (pthread_t& thread : threads)
      if (pthread_create(&thread, &small, run, &shared) != 0) return 98;
    for (pthread_t& thread : threads) pthread_join(thread, nullptr);
    if (failures != 0)
      fprintf(stderr, "%d calls failed, the last with %d\n", failures.load(), last.load());
    return failures == 0 ? 0 : 1;
  });
  if (status == kCannotArrange) GTEST_SKIP() << "cannot raise the limit on open files to 8192";
  EXPECT_EQ(status, 0) << (status == 98 ? "cannot start the threads" : "a call failed");
  EXPECT_EQ(Journal().size(), size_t{kThreads * kRecords});
  unsetenv("VANTORLIB_DESTINATION");
}

// A program whose threads write while its main thread forks children that
// do not exec, as a pre-fork server does: a child forked at any moment can
// write, and a child that lives on makes no writer wait.
TEST_F(LibraryTest, ChildForkedWhileThreadsWriteWritesAndBlocksNobody) {
  constexpr int kThreads = 8, kChildren = 20;
  setenv("VANTORLIB_JOURNAL_MAX_BYTES", "100000", 1);  // rotations too
  setenv("VANTORLIB_JOURNAL_KEEP", "1000", 1);         // but none removed
  constexpr int kChildHung = 1, kChildFailed = 2, kWriterWaited = 3, kWriteFailed = 4;
  int status = WithinSeconds(120, [] {
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::atomic<long> slowest_ms{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int r = 0; !stop; ++r) {
          timespec start, end;
          clock_gettime(CLOCK_MONOTONIC, &start);
          if (Write("Thread " + std::to_string(t), 1, 4, std::to_string(r)) != 0) ++failures;
          clock_gettime(CLOCK_MONOTONIC, &end);
          long ms = (end.tv_sec - start.tv_sec) * 1000 + (end.tv_nsec - start.tv_nsec) / 1000000;
          for (long seen = slowest_ms; ms > seen && !slowest_ms.compare_exchange_weak(seen, ms);) {
          }
        }
      });
    // Half the children write one record, half only live on for a while.
    std::vector<pid_t> writers, sleepers;
    for (int c = 0; c < kChildren; ++c) {
      pid_t child = fork();
      if (child == 0) {
        if (c % 2 == 1) {
          sleep(4);
          _exit(0);
        }
        alarm(10);  // a child that waits for ever ends here
        _exit(Write("Child", 1, 4, std::to_string(c)) == 0 ? 0 : 1);
      }
      (c % 2 == 1 ? sleepers : writers).push_back(child);
      usleep(10000);
    }
    // While the children that sleep live, the writers go on as before; a
    // write that one of them held up counts once it ends.
    slowest_ms = 0;
    sleep(2);
    stop = true;
    for (std::thread& thread : threads) thread.join();
    long slowest = slowest_ms;
    int result = 0;
    for (pid_t child : writers) {
      int child_status = 0;
      waitpid(child, &child_status, 0);
      if (!WIFEXITED(child_status))
        result = kChildHung;
      else if (WEXITSTATUS(child_status) != 0 && result == 0)
        result = kChildFailed;
    }
    for (pid_t child : sleepers) waitpid(child, nullptr, 0);
    if (result == 0 && slowest > 1500) result = kWriterWaited;
    if (result == 0 && failures != 0) result = kWriteFailed;
    return result;
  });
  EXPECT_EQ(status, 0) << (status == kChildHung      ? "a child waited for its own copy of a lock"
                           : status == kChildFailed  ? "a child's record failed"
                           : status == kWriterWaited ? "a writer waited for a child that sleeps"
                           : status == kWriteFailed  ? "a thread's record failed"
                                                     : "");
  int children = 0;
  for (const std::string& line : History())
    children += ParseRecord(line).value_or(Fields{})["source"] == "Child";
  EXPECT_EQ(children, kChildren / 2);
}

}  // namespace
}  // namespace library_test
