// Where a record goes on Linux: the systemd journal, syslog or the JSON
// Lines file, and which folder holds the registry of sources for it.
#ifndef VANTOR_VANTORLIB_DESTINATION_H_
#define VANTOR_VANTORLIB_DESTINATION_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vantorlib {

inline constexpr char kJournalSocket[] = "/run/systemd/journal/socket";
inline constexpr char kSyslogSocket[] = "/dev/log";
inline constexpr char kMachineRegistryFolder[] = "/var/lib/vantor";

struct Destination {
  enum Kind { kJournal, kSyslog, kFile } kind = kFile;
  std::string socket;  // the journal's or syslog's; empty for the file
};

// What the process was given and what the machine has.
struct Surroundings {
  std::string_view setting;  // VANTORLIB_DESTINATION, "" when unset
  bool home_set = false;     // VANTORLIB_HOME set and not empty
  bool journal_socket = false;
  bool syslog_socket = false;
};

// The setting first ("journal", "syslog" or "file", the first two with
// ":SOCKET" if they like), then VANTORLIB_HOME meaning the file, then the
// journal's socket, /dev/log and the file.  kBadEnvironment for a setting
// that names nothing of these.
int32_t ChooseDestination(const Surroundings& around, Destination* chosen);

// The same for this process and this machine.
int32_t ChooseDestination(Destination* chosen);

// The form of a record on syslog's socket.  The local form, which every
// syslog daemon reads on /dev/log as it stands: "<PRI>Mmm dd hh:mm:ss
// TAG[PID]: text".  RFC 5424, which carries the message number, the exact
// source, the type and whether it is registered, for a daemon that is set
// to parse it there.
enum class SyslogFormat { kLocal, kRfc5424 };

// VANTORLIB_SYSLOG_FORMAT: "" (unset) or "local" the local form, "rfc5424"
// RFC 5424; kBadEnvironment for anything else.
int32_t ChooseSyslogFormat(std::string_view setting, SyslogFormat* chosen);

// The same for this process.
int32_t ChooseSyslogFormat(SyslogFormat* chosen);

// The registry of the journal and syslog: $VANTORLIB_HOME, else the
// machine-wide folder.
std::string MachineRegistryPath();

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_DESTINATION_H_
