/*
 * Picks a destination purely from the values in Surroundings, without looking at the machine: a
 * non-empty setting decides alone, even when it is wrong.
 */
#include "vantorlib/destination.h"

#include "vantorlib/common/status.h"

namespace vantorlib {

Status ChooseDestination(const Surroundings& around, Destination* chosen) {
  *chosen = Destination{};
  std::string_view setting = around.setting;
  if (!setting.empty()) {
    // Without a colon, find gives npos and kind is the whole setting; "syslog:/tmp/s" splits into
    // "syslog" and "/tmp/s".
    std::string_view kind = setting.substr(0, setting.find(':'));
    std::string_view socket;
    if (kind.size() < setting.size()) {
      socket = setting.substr(kind.size() + 1);
      // A socket is a full path; "journal:" alone is a slip, not the default.
      if (socket.empty() || socket[0] != '/') return kBadEnvironment;
    }
    if (kind == "journal") {
      *chosen = {Destination::kJournald, socket.empty() ? kJournaldSocket : std::string(socket)};
    } else if (kind == "syslog") {
      *chosen = {Destination::kSyslog, socket.empty() ? kSyslogSocket : std::string(socket)};
    } else if (kind == "file" && kind.size() == setting.size()) {
      *chosen = {Destination::kFile, ""};
    } else {
      // "file:/x" ends here too, as the file takes no socket.
      return kBadEnvironment;
    }
    return kOk;
  }
  if (around.vantorlib_home_set)
    *chosen = {Destination::kFile, ""};
  else if (around.journald_socket)
    *chosen = {Destination::kJournald, kJournaldSocket};
  else if (around.syslog_socket)
    *chosen = {Destination::kSyslog, kSyslogSocket};
  // When no branch above matched, the kFile default from the reset stands.
  return kOk;
}

}  // namespace vantorlib
