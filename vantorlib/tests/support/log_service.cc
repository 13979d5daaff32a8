/*
 * Runs real log daemons as children of the test and reads back what reached them. Both daemon
 * classes work alike: the constructor looks for the program, writes a configuration, starts the
 * daemon with its output in a log file and polls until its sockets are there. An unmet need of the
 * machine ends up in unavailable_, a daemon that does not come up in failed_, so a test looks at
 * both before it reads. Records arrive some time after they are sent, which is why the waiting
 * calls read again and again until a deadline.
 */
#include "vantorlib/tests/support/log_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include "vantorlib/tests/support/record_reader.h"

namespace log_service {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool IsSocket(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Connects to the port and hangs up at once, so the listener sees one empty connection for each
// successful probe.
bool TcpListens(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Takes a status from waitpid(). Rsyslogd compares this text with "exited with status 0", so the
// wording must change in both places.
std::string Ending(int status) {
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "exited with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
  char pattern[] = "/tmp/vantorlib-service-XXXXXX";
  if (mkdtemp(pattern)) path_ = pattern;
  // mkdtemp() makes the folder for its owner alone; 0755 lets a daemon that runs as another user
  // enter and read it.
  chmod(path_.c_str(), 0755);
}
TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

// The argument and environment arrays are built before the fork and point into strings that live
// until execve(). That call does not search PATH, so argv[0] must be a path. True means only that
// the fork worked: a program that cannot be run shows up later as exit status 127, with the reason
// in `log`.
bool Started::Start(const std::vector<std::string>& argv, const std::string& log) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // journald says what it refuses in its configuration through systemd's
  // log settings: an inherited SYSTEMD_LOG_TARGET=kmsg or a higher level
  // would hide it from the log that failed() reads.
  std::vector<std::string> own_log = {"SYSTEMD_LOG_TARGET=console", "SYSTEMD_LOG_LEVEL=info"};
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry = *e;
    // The inherited entries are left out, not just followed by new ones, since with two entries of
    // one name it is up to the program which counts.
    if (entry.rfind("SYSTEMD_LOG_TARGET=", 0) != 0 && entry.rfind("SYSTEMD_LOG_LEVEL=", 0) != 0)
      env.push_back(*e);
  }
  for (std::string& entry : own_log) env.push_back(entry.data());
  env.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int none = open("/dev/null", O_RDONLY);
    if (out >= 0) dup2(out, 1), dup2(out, 2);
    if (none >= 0) dup2(none, 0);
    execve(args[0], args.data(), env.data());
    dprintf(2, "cannot run %s: %s\n", args[0], strerror(errno));
    _exit(127);
  }
  return pid_ > 0;
}

// Also collects the child once it has ended, and is the one place that sets ending_. Clearing pid_
// then keeps Stop() from signalling a pid that the system may have given to another process.
bool Started::Running() {
  if (pid_ <= 0) return false;
  int status;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    ending_ = Ending(status);
    return false;
  }
  return true;
}

void Started::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // 200 rounds of 50 ms give the program 10 s to end by itself before SIGKILL.
  for (int i = 0; i < 200; ++i) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(50ms);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::optional<Entry> ParseJournalctlJson(std::string_view line) {
  auto members = record_reader::ParseJournalctlObject(line);
  if (!members) return std::nullopt;
  Entry entry;
  // A key that occurs twice keeps its last value, where ParseRecord would refuse the line.
  for (auto& [key, value] : *members) entry[key] = std::move(value);
  return entry;
}

Journald::Journald(const std::string& more_configuration) {
  static std::atomic<int> counter{0};
  // The pid keeps test processes running at once apart, the counter the objects within one: the
  // second in process 4242 is vantortest-4242-1.
  namespace_ = "vantortest-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  const char* daemon = "/lib/systemd/systemd-journald";
  if (geteuid() != 0) {
    unavailable_ = "systemd-journald for a namespace of the test's own needs root";
    return;
  }
  if (access(daemon, X_OK) != 0 || system("command -v journalctl >/dev/null") != 0) {
    unavailable_ = "systemd-journald or journalctl is not installed (Debian package systemd)";
    return;
  }
  machine_id_ = record_reader::FileBytes("/etc/machine-id");
  while (!machine_id_.empty() && machine_id_.back() == '\n') machine_id_.pop_back();
  if (machine_id_.empty()) {
    // journald names its namespace's folder after the machine.
    unavailable_ = "the machine has no /etc/machine-id, which systemd-journald needs";
    return;
  }
  // The namespace's own configuration: no rate limit, nothing forwarded to
  // the machine's log, journal files in memory only.
  {
    std::ofstream conf("/etc/systemd/journald@" + namespace_ + ".conf");
    // The added lines come last, so they still belong to [Journal] and override a setting given
    // above them.
    conf << "[Journal]\nStorage=volatile\nRateLimitIntervalSec=0\nRateLimitBurst=0\n"
            "ForwardToSyslog=no\nForwardToKMsg=no\nForwardToConsole=no\nForwardToWall=no\n"
         << more_configuration;
    if (!conf) {
      unavailable_ = "cannot write the namespace's configuration in /etc/systemd";
      return;
    }
  }
  std::string log = folder_.path() + "/journald.log";
  if (!daemon_.Start({daemon, namespace_}, log)) {
    failed_ = std::string("cannot start systemd-journald: ") + strerror(errno);
    return;
  }
  // Waits up to 10 s, but a daemon that has ended cuts it short.
  for (int i = 0; i < 200 && !IsSocket(socket()); ++i) {
    if (!daemon_.Running()) break;
    std::this_thread::sleep_for(50ms);
  }
  // Asked before the socket is looked at, as this call also fills in ending() for the message.
  if (!daemon_.Running()) {
    failed_ = "systemd-journald " + namespace_ + " " + daemon_.ending() +
              " before it listened: " + record_reader::FileBytes(log);
  } else if (!IsSocket(socket())) {
    daemon_.Stop();
    failed_ = "systemd-journald " + namespace_ +
              " made no socket in 10 s: " + record_reader::FileBytes(log);
  } else if (std::string said = record_reader::FileBytes(log);
             said.find("journald@" + namespace_ + ".conf") != std::string::npos) {
    // It goes on past a line of its configuration that it ignores, and
    // says so only here: the test would run with a setting missing.
    daemon_.Stop();
    failed_ = "systemd-journald " + namespace_ + " refused its configuration: " + said;
  }
}

Journald::~Journald() {
  // Stopped here and not left to the member's destructor, which runs after this body: the daemon
  // could otherwise still write into folders being removed.
  daemon_.Stop();
  Remove();
}

void Journald::Remove() {
  std::error_code ignored;
  fs::remove("/etc/systemd/journald@" + namespace_ + ".conf", ignored);
  fs::remove_all("/run/systemd/journal." + namespace_, ignored);
  // Both places are cleared, since the added configuration may choose storage on disk. Paths that
  // do not exist are no error.
  for (const char* top : {"/run/log/journal/", "/var/log/journal/"})
    fs::remove_all(top + machine_id_ + "." + namespace_, ignored);
}

std::string Journald::socket() const { return "/run/systemd/journal." + namespace_ + "/socket"; }
std::string Journald::dev_log() const { return "/run/systemd/journal." + namespace_ + "/dev-log"; }

std::vector<Entry> Journald::Read(const std::string& arguments) const {
  // `arguments` goes to the shell as it stands, so the caller quotes what needs it. --all keeps
  // long fields whole.
  std::string command = "journalctl --namespace=" + Quoted(namespace_) +
                        " -o json --all --no-pager " + arguments + " 2>/dev/null";
  std::vector<Entry> entries;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return entries;
  std::string line;
  char buffer[65536];
  size_t got;
  std::string all;
  while ((got = fread(buffer, 1, sizeof buffer, out)) > 0) all.append(buffer, got);
  pclose(out);
  std::istringstream lines(all);
  while (std::getline(lines, line)) {
    auto entry = ParseJournalctlJson(line);
    if (entry)
      entries.push_back(std::move(*entry));
    else
      entries.push_back({{"<unreadable>", line.substr(0, 200)}});
  }
  return entries;
}

std::vector<Entry> Journald::WaitForRecords(size_t count, const std::string& arguments,
                                            const std::string& field) const {
  std::vector<Entry> records;
  auto deadline = std::chrono::steady_clock::now() + 20s;
  do {
    // Each pass reads the whole journal again, so earlier finds would be counted twice. Unreadable
    // lines count towards `count` too; at the deadline the caller gets what there is and must
    // check the size.
    records.clear();
    for (Entry& e : Read(arguments))
      if (e.count(field) || e.count("<unreadable>")) records.push_back(std::move(e));
    if (records.size() >= count) break;
    std::this_thread::sleep_for(100ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return records;
}

Rsyslogd::Rsyslogd(const std::string& configuration, const std::vector<std::string>& sockets,
                   int tcp_port) {
  const char* daemon = "/usr/sbin/rsyslogd";
  if (access(daemon, X_OK) != 0) {
    unavailable_ = "rsyslogd is not installed (Debian package rsyslog)";
    return;
  }
  std::string text = configuration;
  // Replaces the 5 characters of each mark, so "@DIR@/out.log" becomes a path inside this object's
  // folder. The search restarts at the front, and ends because the folder's own path holds no
  // mark.
  for (size_t at; (at = text.find("@DIR@")) != std::string::npos;) text.replace(at, 5, folder());
  std::string conf = folder() + "/rsyslog.conf";
  std::ofstream(conf) << text;
  // The daemon runs on without a directive it refuses; its check of the
  // configuration fails on one.
  std::string check_log = folder() + "/rsyslogd-check.log";
  {
    Started check;
    if (!check.Start({daemon, "-N1", "-f", conf}, check_log)) {
      failed_ = std::string("cannot start rsyslogd -N1: ") + strerror(errno);
      return;
    }
    // Allows 30 s. Running() must have seen the end for ending() to be set, so an empty one below
    // means the check was still going; the block's end then stops it.
    for (int i = 0; i < 600 && check.Running(); ++i) std::this_thread::sleep_for(50ms);
    if (check.ending() != "exited with status 0") {
      std::string ending = check.ending().empty() ? "did not end in 30 s" : check.ending();
      failed_ = "rsyslogd -N1 refused the test's configuration (" + ending +
                "): " + record_reader::FileBytes(check_log);
      return;
    }
  }
  std::string log = folder() + "/rsyslogd.log";
  // -n keeps rsyslogd in the foreground, so the pid held is the daemon's own; -i keeps its pid
  // file apart from the machine's.
  if (!daemon_.Start({daemon, "-n", "-f", conf, "-i", folder() + "/rsyslogd.pid"}, log)) {
    failed_ = std::string("cannot start rsyslogd: ") + strerror(errno);
    return;
  }
  // The sockets are named relative to the folder, and port 0 means that none is awaited.
  auto ready = [&] {
    for (const std::string& s : sockets)
      if (!IsSocket(folder() + "/" + s)) return false;
    return tcp_port == 0 || TcpListens(tcp_port);
  };
  for (int i = 0; i < 200 && !ready(); ++i) {
    if (!daemon_.Running()) break;
    std::this_thread::sleep_for(50ms);
  }
  if (!daemon_.Running()) {
    failed_ =
        "rsyslogd " + daemon_.ending() + " before it was ready: " + record_reader::FileBytes(log);
  } else if (!ready()) {
    daemon_.Stop();
    failed_ = "rsyslogd made not every socket and port in 10 s: " + record_reader::FileBytes(log);
  }
}

std::vector<std::string> Rsyslogd::WaitForLines(const std::string& file, size_t count) const {
  std::vector<std::string> lines;
  auto deadline = std::chrono::steady_clock::now() + 20s;
  do {
    // A file not yet created reads as no lines, so the wait simply goes on.
    lines = record_reader::ReadLines(folder() + "/" + file);
    if (lines.size() >= count) break;
    std::this_thread::sleep_for(100ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return lines;
}

int FreeTcpPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, which makes the system pick a free one; getsockname() then tells
  // which. It is released before the return, so another process could take it before the caller
  // does.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace log_service
