// For the tests against real log services: the built library loaded as the
// tools load it, a systemd-journald of the test's own (a namespace of its
// own, read back with journalctl) and rsyslogd instances of the test's own
// (their own configuration, sockets and files).  Each service is started by
// the test and stopped by its process id; none touches the machine's own.
// A service that this machine cannot run skips the test; one that is there
// but refuses the test's configuration, or dies, fails it in its own words.
#ifndef VANTOR_VANTORLIB_TESTS_SUPPORT_LOG_SERVICE_H_
#define VANTOR_VANTORLIB_TESTS_SUPPORT_LOG_SERVICE_H_

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantorlib/tests/support/loaded_library.h"

namespace log_service {

using loaded_library::Create;
using loaded_library::LibraryLoaded;
using loaded_library::Write;

// A fresh folder under /tmp, removed with everything in it.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A program started in the background; stopped (SIGTERM, then waited for)
// when the object goes.
class Started {
 public:
  Started() = default;
  ~Started() { Stop(); }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  // Starts `argv` with standard output and error into `log`.  false when
  // it could not be started.
  bool Start(const std::vector<std::string>& argv, const std::string& log);
  bool Running();
  void Stop();
  pid_t pid() const { return pid_; }
  // How it ended, once Running() has seen it end: "exited with status N"
  // or "killed by signal N".
  const std::string& ending() const { return ending_; }

 private:
  pid_t pid_ = -1;
  std::string ending_;
};

// One journal entry: each field's bytes.  A field journalctl gives as a
// list of byte values is turned back into those bytes.
using Entry = std::map<std::string, std::string>;

// One line of `journalctl -o json`; nullopt when it is not one.
std::optional<Entry> ParseJournalctlJson(std::string_view line);

// systemd-journald for a namespace of its own, rate limits off, journal
// files in memory only; `more_configuration`, lines of its [Journal]
// section, added to that.
class Journald {
 public:
  explicit Journald(const std::string& more_configuration = "");
  ~Journald();
  // Why it cannot run on this machine (not installed, not root, no
  // machine-id); "" where it can.
  const std::string& unavailable() const { return unavailable_; }
  // "" once it listens; otherwise how it failed with the test's
  // configuration, its own output included.
  const std::string& failed() const { return failed_; }
  std::string socket() const;
  // Its syslog socket, the namespace's /dev/log.
  std::string dev_log() const;
  // The entries that `journalctl --namespace` shows with these arguments.
  std::vector<Entry> Read(const std::string& arguments = "") const;
  // Reads until `count` entries carry the field `field`, or 20 s.
  std::vector<Entry> WaitForRecords(size_t count, const std::string& arguments = "",
                                    const std::string& field = "VANTOR_SOURCE") const;

 private:
  void Remove();
  std::string namespace_, machine_id_, unavailable_, failed_;
  TemporaryFolder folder_;
  Started daemon_;
};

// rsyslogd with the configuration given, in a folder of its own: "@DIR@"
// in the configuration stands for that folder.  The configuration is
// checked by rsyslogd first, since the daemon itself runs on past a
// directive it refuses.  Ready once every socket and TCP port named is there.
class Rsyslogd {
 public:
  Rsyslogd(const std::string& configuration, const std::vector<std::string>& sockets,
           int tcp_port = 0);
  // Why it cannot run on this machine (not installed); "" where it can.
  const std::string& unavailable() const { return unavailable_; }
  // "" once it is ready; otherwise how it failed with the test's
  // configuration, its own output included.
  const std::string& failed() const { return failed_; }
  const std::string& folder() const { return folder_.path(); }
  // The lines of a file in the folder, once it holds at least `count`, or
  // after 20 s.
  std::vector<std::string> WaitForLines(const std::string& file, size_t count) const;

 private:
  std::string unavailable_, failed_;
  TemporaryFolder folder_;
  Started daemon_;
};

// A TCP port on loopback that was free a moment ago.
int FreeTcpPort();

}  // namespace log_service

#endif  // VANTOR_VANTORLIB_TESTS_SUPPORT_LOG_SERVICE_H_
