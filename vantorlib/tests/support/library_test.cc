/*
 * Gives each test a folder of its own and reads back what was written there. SetUp points
 * VANTORLIB_HOME into a new folder under /tmp, and TearDown clears the variables and removes the
 * folder; children forked during a case inherit that environment. The helpers that run a body in a
 * child go through InChild, so the body reports by its exit status and its changes to memory are
 * lost.
 */
#include "vantorlib/tests/support/library_test.h"

#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace library_test {

int InChild(const std::function<int()>& body) {
  return InProcesses(1, [&](int) { return body(); })[0];
}

int AsOrdinaryUser(const std::function<int()>& body) {
  return InChild([&] {
    if (!BecomeOrdinaryUser()) return 99;
    return body();
  });
}

bool BecomeOrdinaryUser() {
  // Groups and gid go first, since setuid() gives up the right to change them. A process that is
  // not root's already counts as ordinary.
  return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0);
}

int WithinSeconds(unsigned seconds, const std::function<int()>& calls) {
  int status = InChild([&] {
    // A child would inherit an ignored or handled SIGALRM; the default action kills it, which
    // gives -1 and so kHung.
    signal(SIGALRM, SIG_DFL);
    alarm(seconds);
    return calls();
  });
  return status == -1 ? kHung : status;
}

bool IsRoot() { return geteuid() == 0; }

Stopwatch::Stopwatch() { clock_gettime(CLOCK_MONOTONIC, &start_); }

double Stopwatch::Seconds() const {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The nanosecond part may be negative: from 10.9 s to 12.1 s is 2 - 0.8 = 1.2.
  return static_cast<double>(now.tv_sec - start_.tv_sec) +
         static_cast<double>(now.tv_nsec - start_.tv_nsec) / 1e9;
}

uintmax_t JournalSize(const fs::path& home) {
  std::error_code error;
  uintmax_t size = fs::file_size(home / "journal.jsonl", error);
  return error ? 0 : size;
}

std::vector<int> OldJournals(const fs::path& home) {
  std::vector<int> numbers;
  for (const auto& entry : fs::directory_iterator(home)) {
    std::string name = entry.path().filename().string();
    // The prefix is 14 characters long, so journal.jsonl.12 gives 12; sorting numbers, not names,
    // puts 2 before 10.
    if (name.rfind("journal.jsonl.", 0) == 0) numbers.push_back(std::stoi(name.substr(14)));
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

void PrivateFolder(const fs::path& home) {
  fs::create_directory(home);
  // create_directory() obeys the umask, so the mode is set outright afterwards.
  fs::permissions(home, fs::perms::owner_all);
}

std::string Tree(const fs::path& folder) {
  std::string names;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error))
    names += fs::relative(entry.path(), folder).string() + "\n";
  return names;
}

OwnJournalSocket::OwnJournalSocket(const fs::path& path) : path_(path) {
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

OwnJournalSocket::~OwnJournalSocket() {
  if (fd_ >= 0) close(fd_);
}

std::string OwnJournalSocket::Received() const {
  std::string buffer(1 << 16, '\0');
  // Does not wait: the datagram has to be there before the call.
  ssize_t n = recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
  return n > 0 ? buffer.substr(0, static_cast<size_t>(n)) : "";
}

void LibraryTest::SetUp() {
  ASSERT_NE(Loaded().create, nullptr);
  ASSERT_NE(Loaded().write, nullptr);
  char pattern[] = "/tmp/vantorlib-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root_ = pattern;
  home_ = root_ / "home";
  setenv("VANTORLIB_HOME", home_.c_str(), 1);
  unsetenv("VANTORLIB_JOURNAL_MAX_BYTES");
  unsetenv("VANTORLIB_JOURNAL_KEEP");
}

void LibraryTest::TearDown() {
  unsetenv("VANTORLIB_HOME");
  unsetenv("VANTORLIB_JOURNAL_MAX_BYTES");
  unsetenv("VANTORLIB_JOURNAL_KEEP");
  std::error_code ignored;
  // A case may have taken rights away, which would stop the removal; root_ comes first, as home_
  // is reached through it.
  fs::permissions(root_, fs::perms::owner_all, ignored);
  if (fs::exists(home_)) fs::permissions(home_, fs::perms::owner_all, ignored);
  fs::remove_all(root_, ignored);
}

std::vector<std::string> LibraryTest::History() const {
  std::vector<std::string> lines;
  for (int n = 1; fs::exists(home_ / ("journal.jsonl." + std::to_string(n))); ++n) {
    std::vector<std::string> old = ReadLines(home_ / ("journal.jsonl." + std::to_string(n)));
    // Higher numbers are older, so each file goes in front: .1 and .2 end up as .2, .1, then the
    // current journal.
    lines.insert(lines.begin(), old.begin(), old.end());
  }
  std::vector<std::string> current = Journal();
  lines.insert(lines.end(), current.begin(), current.end());
  return lines;
}

void LibraryTest::CountHistory(Counted* counted) const {
  for (const std::string& line : History()) {
    auto record = ParseRecord(line);
    ASSERT_TRUE(record) << line;
    // The set keeps equal pairs once: five lines with one of them repeated give 4 distinct.
    counted->distinct.emplace((*record)["source"], (*record)["message"]);
    ++counted->lines;
  }
}

Fields LibraryTest::OnlyRecord() const {
  std::vector<std::string> lines = Journal();
  EXPECT_EQ(lines.size(), 1u);
  if (lines.size() != 1) return {};
  auto fields = ParseRecord(lines[0]);
  EXPECT_TRUE(fields) << lines[0];
  return fields.value_or(Fields{});
}

}  // namespace library_test
