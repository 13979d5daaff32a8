#include "vantorlib/machine_registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "vantorlib/line_list.h"
#include "vantorlib/locked_file.h"
#include "vantorlib/status.h"

namespace vantorlib {

namespace {

// Trusted: a real folder (not a link), owned by root or by the caller, that
// no one else may write into, so that no one else can swap its file.
int32_t CheckFolder(const std::string& folder) {
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) return StatusFromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return S_ISLNK(st.st_mode) ? kAccessDenied : kPathNotFound;
  if ((st.st_uid != 0 && st.st_uid != geteuid()) || (st.st_mode & (S_IWGRP | S_IWOTH)))
    return kAccessDenied;
  return kOk;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

int32_t ReadAll(int fd, std::string* content) {
  struct stat st;
  if (fstat(fd, &st) != 0) return StatusFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return kAccessDenied;
  return ReadWholeFile(fd, content);
}

int Lock(int fd, int how) {
  int result;
  do {
    result = flock(fd, how);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

int32_t RegisterMachineSource(const std::string& folder, std::string_view name) {
  if (mkdir(folder.c_str(), 0755) == 0) {
    // Readable by all whatever the umask.
    if (chmod(folder.c_str(), 0755) != 0) return StatusFromErrno(errno);
  } else if (errno != EEXIST) {
    return StatusFromErrno(errno);
  }
  if (int32_t status = CheckFolder(folder); status != kOk) return status;
  std::string path = folder + "/sources";
  Descriptor file(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (file.get() < 0) return errno == ELOOP ? kAccessDenied : StatusFromErrno(errno);
  if (Lock(file.get(), LOCK_EX) != 0) return StatusFromErrno(errno);
  struct stat st;
  if (fstat(file.get(), &st) != 0) return StatusFromErrno(errno);
  if (st.st_uid == geteuid() && (st.st_mode & 07777) != 0644 && fchmod(file.get(), 0644) != 0)
    return StatusFromErrno(errno);
  std::string content;
  if (int32_t status = ReadAll(file.get(), &content); status != kOk) return status;
  if (HasLine(content, name)) return kOk;
  // A file cut off in the middle of a line gets its line ended first.
  std::string line = !content.empty() && content.back() != '\n' ? "\n" : "";
  line.append(name);
  line.push_back('\n');
  off_t end = static_cast<off_t>(content.size());
  ssize_t written = pwrite(file.get(), line.data(), line.size(), end);
  if (written == static_cast<ssize_t>(line.size())) return kOk;
  int32_t status = written < 0 ? StatusFromErrno(errno) : kDiskFull;
  // Never leave half a name behind.
  if (ftruncate(file.get(), end) != 0) return StatusFromErrno(errno);
  return status;
}

int32_t IsMachineSourceRegistered(const std::string& folder, std::string_view name,
                                  bool* registered) {
  *registered = false;
  int32_t status = CheckFolder(folder);
  if (status == kPathNotFound && access(folder.c_str(), F_OK) != 0) return kOk;
  if (status != kOk) return status;
  std::string path = folder + "/sources";
  Descriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT) return kOk;
    return errno == ELOOP ? kAccessDenied : StatusFromErrno(errno);
  }
  if (Lock(file.get(), LOCK_SH) != 0) return StatusFromErrno(errno);
  std::string content;
  if (int32_t read = ReadAll(file.get(), &content); read != kOk) return read;
  *registered = HasLine(content, name);
  return kOk;
}

}  // namespace vantorlib
