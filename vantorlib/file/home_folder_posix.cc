#include "vantorlib/file/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "vantorlib/common/folder.h"
#include "vantorlib/common/status.h"

namespace vantorlib {

namespace {

std::string UserHome(const Settings& settings) {
  if (!settings.user_home.empty()) return settings.user_home;
  // sysconf(_SC_GETPW_R_SIZE_MAX) is only a hint, and -1 on some systems:
  // the size that getpwuid_r's manual falls back to holds any real entry,
  // and one larger still (ERANGE) counts as no home, as a missing one does.
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  // getpwuid_r returns 0 with `found` null for a user without an entry, so both are tested.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/')
    return found->pw_dir;
  return "";
}

}  // namespace

std::string HomeFolderPath(const Settings& settings) {
  if (!settings.vantorlib_home.empty()) return settings.vantorlib_home;
  if (!settings.state_home.empty()) return settings.state_home + "/vantor";
  std::string home = UserHome(settings);
  if (home.empty()) return "";
  return home + "/.local/state/vantor";
}

Status OpenHomeFolder(const Settings& settings, Descriptor* folder) {
  std::string path = HomeFolderPath(settings);
  Status status = OpenTrustedFolder(path, FolderOwner::kCaller, folder);
  if (status != kPathNotFound) return status;
  if ((status = MakeFolder(path, 0700, true)) != kOk) return status;
  return OpenTrustedFolder(path, FolderOwner::kCaller, folder);
}

}  // namespace vantorlib
