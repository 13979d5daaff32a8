// Where a record goes on Linux: the systemd journal, syslog or the JSON
// Lines file, and which folder holds the registry of sources for it.
#ifndef VANTOR_VANTORLIB_DESTINATION_H_
#define VANTOR_VANTORLIB_DESTINATION_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "vantorlib/settings.h"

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
  bool home_set = false;     // VANTORLIB_HOME set to an absolute path
  bool journal_socket = false;
  bool syslog_socket = false;
};

// The setting first ("journal", "syslog" or "file", the first two with
// ":SOCKET" if they like), then VANTORLIB_HOME meaning the file, then the
// journal's socket, /dev/log and the file.  kBadEnvironment for a setting
// that names nothing of these.
int32_t ChooseDestination(const Surroundings& around, Destination* chosen);

// The same for these settings and this machine.
int32_t ChooseDestination(const Settings& settings, Destination* chosen);

// The registry of the journal and syslog: $VANTORLIB_HOME, else the
// machine-wide folder.
std::string MachineRegistryPath(const Settings& settings);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_DESTINATION_H_
