// The one seam between the entry points and the destinations on Linux:
// which of journald, syslog or the JSON Lines file a call goes to, and the
// two calls that each destination answers in its own way.
#ifndef VANTOR_VANTORLIB_DESTINATION_H_
#define VANTOR_VANTORLIB_DESTINATION_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "vantorlib/common/record.h"
#include "vantorlib/common/status.h"
#include "vantorlib/settings.h"

namespace vantorlib {

inline constexpr char kJournaldSocket[] = "/run/systemd/journal/socket";
inline constexpr char kSyslogSocket[] = "/dev/log";

struct Destination {
  enum Kind { kJournald, kSyslog, kFile } kind = kFile;
  std::string socket;  // journald's or syslog's; empty for the file
};

// What the process was given and what the machine has.
struct Surroundings {
  std::string_view setting;         // VANTORLIB_DESTINATION, "" when unset
  bool vantorlib_home_set = false;  // VANTORLIB_HOME set to an absolute path
  bool journald_socket = false;
  bool syslog_socket = false;
};

// The setting first ("journal", "syslog" or "file", the first two with
// ":SOCKET" if they like), then VANTORLIB_HOME meaning the file, then the
// journald's socket, then /dev/log, then the file.  kBadEnvironment for a setting
// that names nothing of these.
Status ChooseDestination(const Surroundings& around, Destination* chosen);

// The same for these settings and this machine.
Status ChooseDestination(const Settings& settings, Destination* chosen);

// Registers an accepted source name with `destination`: the file's own
// registry, or the machine-wide one for journald and syslog.
Status RegisterSource(const Settings& settings, const Destination& destination,
                      const char* source_name);

// Writes a record whose values are checked already (IsAcceptableRecord) to
// `destination`, stamped first with what it needs of the time, the host and
// the process (common/record_stamp.h); the destination adds whether the
// source is registered.  syslog with a form the settings do not name fails
// with kBadEnvironment.
Status WriteRecord(const Settings& settings, const Destination& destination, Record record);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_DESTINATION_H_
