#include "vantorlib/home_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "vantorlib/status.h"

namespace vantorlib {

namespace {

// The variable's value when it is an absolute path, else "".
std::string AbsolutePath(const char* name) {
  const char* value = getenv(name);
  return value && value[0] == '/' ? value : "";
}

std::string UserHome() {
  std::string home = AbsolutePath("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/')
    return found->pw_dir;
  return "";
}

}  // namespace

std::string HomeFolderPath() {
  std::string own = AbsolutePath("VANTORLIB_HOME");
  if (!own.empty()) return own;
  std::string state = AbsolutePath("XDG_STATE_HOME");
  if (!state.empty()) return state + "/vantor";
  std::string home = UserHome();
  if (home.empty()) return "";
  return home + "/.local/state/vantor";
}

int32_t MakeHomeFolder(const std::string& path) {
  if (path.empty()) return kPathNotFound;
  // Nearly always the folder is there already, and one call says so.
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return kOk;
  if (errno != ENOENT) return StatusFromErrno(errno);
  // Each prefix that ends before a slash, then the whole path.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    std::string prefix = path.substr(0, end);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return StatusFromErrno(errno);
    if (end == std::string::npos) break;
  }
  return kOk;
}

HomeFolder::~HomeFolder() {
  if (fd_ >= 0) close(fd_);
}

int32_t HomeFolder::Open(const std::string& path) {
  if (path.empty()) return kPathNotFound;
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // A link in place of the folder is refused, never followed.
    int error = errno;
    struct stat link;
    if (error == ELOOP || (error == ENOTDIR && lstat(path.c_str(), &link) == 0 &&
                           S_ISLNK(link.st_mode)))
      return kAccessDenied;
    return StatusFromErrno(error);
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    int32_t status = StatusFromErrno(errno);
    close(fd);
    return status;
  }
  // Anyone else who may write here could plant a file or link of their
  // choosing, so the folder is refused rather than mended.
  if (info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    close(fd);
    return kAccessDenied;
  }
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  return kOk;
}

}  // namespace vantorlib
