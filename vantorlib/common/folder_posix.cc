#include "vantorlib/common/folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "vantorlib/common/descriptor.h"
#include "vantorlib/common/status.h"

namespace vantorlib {

namespace {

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
  {
    Descriptor made(openat(parent, temporary.c_str(), kFolderFlags | O_NOFOLLOW));
    if (made.get() < 0 || fchmod(made.get(), mode) != 0) error = errno;
  }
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

// As many links as the system itself follows in one path.
constexpr int kMostLinks = 40;

// What a walk makes of a missing folder.
struct Making {
  bool folders = false;  // make what is missing at all
  bool parents = false;  // above the folder too
  unsigned mode = 0700;  // of the folder itself
};

// Walks `path` from the root one component at a time, each opened
// relative to the folder before it and never through a link, so that what
// was checked is what is used: a link on the way is followed only when the
// caller or root owns it, since another user's could lead anywhere, and the
// folder itself is never a link.  Missing folders are made as `making`
// says, only inside one of the caller's or root's.  The folder, open, into
// `*opened`.  Fails with kAccessDenied for a link refused.
Status Walk(const std::string& path, const Making& making, Descriptor* opened) {
  opened->Reset();
  if (path.empty() || path[0] != '/') return kPathNotFound;
  // The components still to walk, the next one last.
  std::vector<std::string> rest;
  auto push_front = [&rest](std::string_view text) {
    std::vector<std::string> parts;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('/', at);
      if (end == std::string_view::npos) end = text.size();
      if (end > at && text.substr(at, end - at) != ".")
        parts.emplace_back(text.substr(at, end - at));
      at = end + 1;
    }
    rest.insert(rest.end(), parts.rbegin(), parts.rend());
  };
  push_front(path);
  Descriptor folder(open("/", kFolderFlags));
  if (folder.get() < 0) return StatusFromErrno(errno);
  int links = 0, made = 0;
  while (!rest.empty()) {
    std::string name = std::move(rest.back());
    rest.pop_back();
    bool last = rest.empty();
    // On the way only the right to pass through is needed, as the system's
    // own walk asks; the folder itself is opened for reading.
    int flags = (last ? kFolderFlags : O_PATH | O_DIRECTORY | O_CLOEXEC) | O_NOFOLLOW;
    int next = openat(folder.get(), name.c_str(), flags);
    if (next < 0 && (errno == ELOOP || errno == ENOTDIR)) {
      int error = errno;
      // The link itself, open: its owner and its text are then those of
      // one and the same link, which a link put in its place by name
      // meanwhile cannot change.
      Descriptor link_itself(openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      struct stat link;
      if (link_itself.get() < 0 || fstat(link_itself.get(), &link) != 0 || !S_ISLNK(link.st_mode))
        return StatusFromErrno(error);
      if (last || (link.st_uid != geteuid() && link.st_uid != 0) || ++links > kMostLinks)
        return kAccessDenied;
      std::string target(static_cast<size_t>(link.st_size) + 1, '\0');
      ssize_t length = readlinkat(link_itself.get(), "", target.data(), target.size());
      if (length < 0) return StatusFromErrno(errno);
      // Longer than its size says, on a file system that tells no true
      // size for links: refused rather than guessed.
      if (static_cast<size_t>(length) >= target.size()) return kAccessDenied;
      target.resize(static_cast<size_t>(length));
      if (target.empty()) return kPathNotFound;
      push_front(target);
      if (target[0] == '/') {
        folder.Reset(open("/", kFolderFlags));
        if (folder.get() < 0) return StatusFromErrno(errno);
      }
      continue;
    }
    if (next < 0 && errno == ENOENT && making.folders) {
      if (!last && !making.parents) return kPathNotFound;
      if (!IsOwnedByCallerOrRoot(folder.get())) return kAccessDenied;
      // Made and gone again, over and over: someone removes it as it comes.
      if (++made > kMostLinks) return kPathNotFound;
      // The umask takes bits away; a folder made for all to read gets them back.
      int error = 0;
      if (last && (making.mode & ~0700u) != 0)
        error = MakeWithMode(folder.get(), name, static_cast<mode_t>(making.mode));
      else if (mkdirat(folder.get(), name.c_str(), last ? making.mode : 0700) != 0)
        error = errno;
      if (error != 0 && error != EEXIST) return StatusFromErrno(error);
      // Walked again as found, since another caller may have made it
      // meanwhile, or put a link there.
      rest.push_back(name);
      continue;
    }
    if (next < 0) return StatusFromErrno(errno);
    folder.Reset(next);
  }
  *opened = std::move(folder);
  return kOk;
}

}  // namespace

Status OpenTrustedFolder(const std::string& path, FolderOwner owner, Descriptor* opened) {
  opened->Reset();
  Descriptor folder;
  if (Status status = Walk(path, Making{}, &folder); status != kOk) return status;
  struct stat info;
  if (fstat(folder.get(), &info) != 0) return StatusFromErrno(errno);
  bool owned =
      info.st_uid == geteuid() || (owner == FolderOwner::kCallerOrRoot && info.st_uid == 0);
  // Refused rather than mended: the library changes nothing it did not make.
  if (!owned || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return kAccessDenied;
  *opened = std::move(folder);
  return kOk;
}

Status MakeFolder(const std::string& path, unsigned mode, bool parents) {
  Making making;
  making.folders = true;
  making.parents = parents;
  making.mode = mode;
  Descriptor made;
  return Walk(path, making, &made);
}

}  // namespace vantorlib
