/*
 * Opens a file, takes its lock in the constructor and gives both up in the destructor. ReadAll and
 * Append use the descriptor without checking it, so status() has to be kOk before either is
 * called.
 */
#include "vantorlib/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "vantorlib/status.h"

namespace vantorlib {

LockedFile::LockedFile(const std::string& path) {
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    status_ = StatusFromErrno(errno);
    return;
  }
  int locked;
  // A signal can interrupt the wait for another holder; the lock is then asked for again.
  do {
    locked = flock(fd_, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  status_ = locked == 0 ? kOk : StatusFromErrno(errno);
}

LockedFile::~LockedFile() {
  if (fd_ >= 0) close(fd_);  // releases the lock
}

int32_t LockedFile::ReadAll(std::string* content) const {
  content->clear();
  char buffer[65536];
  // pread takes its own offset, so each call reads from the start whatever was read or appended
  // before.
  for (off_t offset = 0;;) {
    ssize_t n = pread(fd_, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return StatusFromErrno(errno);
    if (n == 0) return kOk;
    content->append(buffer, static_cast<size_t>(n));
    offset += n;
  }
}

int32_t LockedFile::Append(std::string_view bytes) const {
  struct stat before;
  // The size is taken before writing as the point to cut back to: if 10 of 40 bytes reach a file
  // of 100, it returns to 100.
  if (fstat(fd_, &before) != 0) return StatusFromErrno(errno);
  ssize_t n;
  do {
    n = write(fd_, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(bytes.size())) return kOk;
  // A short write leaves no errno; the usual reason is a full disk.
  int32_t status = n < 0 ? StatusFromErrno(errno) : kDiskFull;
  if (n > 0 && S_ISREG(before.st_mode)) {
    int ignored = ftruncate(fd_, before.st_size);
    (void)ignored;
  }
  return status;
}

}  // namespace vantorlib
