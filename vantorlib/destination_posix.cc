#include <sys/stat.h>

#include "vantorlib/destination.h"

namespace vantorlib {

namespace {

// A socket, followed through links: /dev/log is often one.
bool IsSocket(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

int32_t ChooseDestination(const Settings& settings, Destination* chosen) {
  Surroundings around;
  around.setting = settings.destination;
  around.home_set = !settings.home.empty();
  // Looked at only when they decide something: a stat costs start-up time.
  if (around.setting.empty() && !around.home_set) {
    around.journal_socket = IsSocket(kJournalSocket);
    around.syslog_socket = !around.journal_socket && IsSocket(kSyslogSocket);
  }
  return ChooseDestination(around, chosen);
}

std::string MachineRegistryPath(const Settings& settings) {
  return settings.home.empty() ? kMachineRegistryFolder : settings.home;
}

}  // namespace vantorlib
