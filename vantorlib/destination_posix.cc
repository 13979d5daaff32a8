#include <sys/stat.h>

#include <cstdlib>

#include "vantorlib/destination.h"

namespace vantorlib {

namespace {

std::string_view Variable(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// A socket, followed through links: /dev/log is often one.
bool IsSocket(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

int32_t ChooseDestination(Destination* chosen) {
  Surroundings around;
  around.setting = Variable("VANTORLIB_DESTINATION");
  around.home_set = !Variable("VANTORLIB_HOME").empty();
  // Looked at only when they decide something: a stat costs start-up time.
  if (around.setting.empty() && !around.home_set) {
    around.journal_socket = IsSocket(kJournalSocket);
    around.syslog_socket = !around.journal_socket && IsSocket(kSyslogSocket);
  }
  return ChooseDestination(around, chosen);
}

int32_t ChooseSyslogFormat(SyslogFormat* chosen) {
  return ChooseSyslogFormat(Variable("VANTORLIB_SYSLOG_FORMAT"), chosen);
}

std::string MachineRegistryPath() {
  std::string_view own = Variable("VANTORLIB_HOME");
  return own.empty() ? kMachineRegistryFolder : std::string(own);
}

}  // namespace vantorlib
