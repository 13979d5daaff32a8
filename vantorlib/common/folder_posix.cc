#include "vantorlib/common/folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "vantorlib/common/status.h"

namespace vantorlib {

namespace {

// A descriptor closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Makes the folder `name` in `parent` with exactly `mode`, whatever the
// umask: under a name of its own first, renamed into place once it has its
// mode, so that a caller killed in between never leaves a folder that the
// umask took bits from, and that would stay so, since a folder that exists
// is never changed.  A kill leaves at most the empty folder of that name.
// An errno, 0 when made, EEXIST when another caller made it meanwhile.
int MakeWithMode(int parent, const std::string& name, mode_t mode) {
  std::string temporary = "." + name + "." + std::to_string(getpid()) + ".new";
  // One of the same name is left by a killed caller whose process id this
  // one has now.
  if (mkdirat(parent, temporary.c_str(), 0700) != 0 &&
      (errno != EEXIST || unlinkat(parent, temporary.c_str(), AT_REMOVEDIR) != 0 ||
       mkdirat(parent, temporary.c_str(), 0700) != 0))
    return errno;
  int error = 0;
  int made = openat(parent, temporary.c_str(), kFolderFlags | O_NOFOLLOW);
  if (made < 0 || fchmod(made, mode) != 0) error = errno;
  if (made >= 0) close(made);
  if (error == 0 &&
      renameat2(parent, temporary.c_str(), parent, name.c_str(), RENAME_NOREPLACE) != 0) {
    error = errno;
    // A file system that cannot rename without replacing.
    struct stat there;
    if (error == EINVAL)
      error = fstatat(parent, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0  ? EEXIST
              : renameat(parent, temporary.c_str(), parent, name.c_str()) == 0 ? 0
                                                                               : errno;
    if (error == ENOTEMPTY) error = EEXIST;
  }
  if (error != 0) unlinkat(parent, temporary.c_str(), AT_REMOVEDIR);
  return error;
}

bool IsOwnedByCallerOrRoot(int folder) {
  struct stat info;
  return fstat(folder, &info) == 0 && (info.st_uid == geteuid() || info.st_uid == 0);
}

}  // namespace

int32_t OpenTrustedFolder(const std::string& path, FolderOwner owner, int* fd) {
  *fd = -1;
  if (path.empty()) return kPathNotFound;
  int opened = open(path.c_str(), kFolderFlags | O_NOFOLLOW);
  if (opened < 0) {
    // A link in place of the folder is refused, never followed.
    int error = errno;
    struct stat link;
    if (error == ELOOP ||
        (error == ENOTDIR && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)))
      return kAccessDenied;
    return StatusFromErrno(error);
  }
  Descriptor folder(opened);
  struct stat info;
  if (fstat(folder.get(), &info) != 0) return StatusFromErrno(errno);
  bool owned =
      info.st_uid == geteuid() || (owner == FolderOwner::kCallerOrRoot && info.st_uid == 0);
  // Refused rather than mended: the library changes nothing it did not make.
  if (!owned || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return kAccessDenied;
  *fd = folder.Release();
  return kOk;
}

int32_t MakeFolder(const std::string& path, unsigned mode, bool parents) {
  if (path.empty() || path[0] != '/') return kPathNotFound;
  // Walked from the root, one open folder at a time, so that each folder
  // is made in the very folder whose owner was checked.
  Descriptor folder(open("/", kFolderFlags));
  if (folder.get() < 0) return StatusFromErrno(errno);
  std::string_view rest(path);
  while (!rest.empty()) {
    while (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
    if (rest.empty()) break;
    size_t end = rest.find('/');
    std::string name(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    bool last = rest.find_first_not_of('/') == std::string_view::npos;
    // Links on the way are followed, as the path names them, when the
    // caller or root made them: another user's link could lead the folders
    // anywhere.  The folder itself is never a link.
    int flags = kFolderFlags | (last ? O_NOFOLLOW : 0);
    int next = openat(folder.get(), name.c_str(), flags | O_NOFOLLOW);
    if (next < 0 && !last && (errno == ELOOP || errno == ENOTDIR)) {
      int error = errno;
      struct stat link;
      if (fstatat(folder.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(link.st_mode)) {
        if (link.st_uid != geteuid() && link.st_uid != 0) return kAccessDenied;
        next = openat(folder.get(), name.c_str(), flags);
      } else {
        errno = error;
      }
    }
    if (next < 0 && errno == ENOENT) {
      if (!last && !parents) return kPathNotFound;
      if (!IsOwnedByCallerOrRoot(folder.get())) return kAccessDenied;
      // The umask takes bits away; a folder made for all to read gets them back.
      int error = 0;
      if (last && (mode & ~0700u) != 0)
        error = MakeWithMode(folder.get(), name, static_cast<mode_t>(mode));
      else if (mkdirat(folder.get(), name.c_str(), last ? mode : 0700) != 0)
        error = errno;
      if (error != 0 && error != EEXIST) return StatusFromErrno(error);
      next = openat(folder.get(), name.c_str(), flags);
    }
    if (next < 0) return errno == ELOOP ? kAccessDenied : StatusFromErrno(errno);
    folder.Reset(next);
  }
  return kOk;
}

}  // namespace vantorlib
