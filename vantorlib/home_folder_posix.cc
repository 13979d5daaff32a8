#include "vantorlib/home_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "vantorlib/status.h"

namespace vantorlib {

namespace {

std::string Variable(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

std::string UserHome() {
  std::string home = Variable("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir)
    return found->pw_dir;
  return "";
}

}  // namespace

std::string HomeFolderPath() {
  std::string own = Variable("VANTORLIB_HOME");
  if (!own.empty()) return own;
  std::string state = Variable("XDG_STATE_HOME");
  if (!state.empty() && state[0] == '/') return state + "/vantor";
  std::string home = UserHome();
  if (home.empty()) return "";
  return home + "/.local/state/vantor";
}

int32_t MakeHomeFolder(const std::string& path) {
  if (path.empty()) return kPathNotFound;
  // Each prefix that ends before a slash, then the whole path.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    std::string prefix = path.substr(0, end);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return StatusFromErrno(errno);
    if (end == std::string::npos) break;
  }
  return kOk;
}

}  // namespace vantorlib
