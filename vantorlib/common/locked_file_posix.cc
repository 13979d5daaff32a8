#include "vantorlib/common/locked_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "vantorlib/common/status.h"
#include "vantorlib/common/write_all.h"

namespace vantorlib {

namespace {

// Crossing the file-size limit raises SIGXFSZ, which would end the caller.
// The signal is held back while the library writes, so that the write fails
// with EFBIG instead; one that the write raised is taken away again, and the
// caller's own mask and any signal pending before are left as they were.
class FileSizeSignalHeld {
 public:
  FileSizeSignalHeld() {
    sigemptyset(&only_);
    sigaddset(&only_, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &only_, &old_mask_);
    // Only a signal the caller itself held back can have been pending: an
    // unblocked one would have been delivered already.
    sigset_t pending;
    pending_before_ = sigismember(&old_mask_, SIGXFSZ) == 1 && sigpending(&pending) == 0 &&
                      sigismember(&pending, SIGXFSZ) == 1;
  }
  ~FileSizeSignalHeld() {
    sigset_t pending;
    if (write_failed_ && !pending_before_ && sigpending(&pending) == 0 &&
        sigismember(&pending, SIGXFSZ) == 1) {
      timespec now{};
      while (sigtimedwait(&only_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
  FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

  // Only a write that failed can have raised the signal.
  void WriteFailed() { write_failed_ = true; }

 private:
  sigset_t only_, old_mask_;
  bool pending_before_ = false;
  bool write_failed_ = false;
};

// The exclusive lock on `fd`, tried until it is free or the deadline has
// passed.  A signal neither restarts the wait nor lengthens it.  A status.
int32_t LockWithin(int fd, int seconds) {
  timespec now, deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += seconds;
  long pause_ns = 100000;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return kOk;
    if (errno != EWOULDBLOCK && errno != EINTR) return StatusFromErrno(errno);
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > deadline.tv_sec ||
        (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec))
      return kTimeout;
    timespec pause{0, pause_ns};
    nanosleep(&pause, nullptr);  // an interrupted pause only ends early
    if (pause_ns < 20000000) pause_ns *= 2;
  }
}

}  // namespace

LockedFile::LockedFile(int folder, const char* name, Access access, unsigned create_mode) {
  int flags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  flags |= access == Access::kRead ? O_RDONLY : O_RDWR | O_CREAT | O_APPEND;
  fd_ = openat(folder, name, flags, static_cast<mode_t>(create_mode));
  if (fd_ < 0) {
    // A link in place of the file is refused, never followed; so is a
    // folder, as any other file that is not a regular one.
    status_ = errno == ELOOP || errno == EISDIR ? kAccessDenied : StatusFromErrno(errno);
    return;
  }
  struct stat info;
  if (fstat(fd_, &info) != 0) {
    status_ = StatusFromErrno(errno);
    return;
  }
  if (!S_ISREG(info.st_mode)) {
    status_ = kAccessDenied;
    return;
  }
  // Which file is open never changes, unlike its size: kept, not asked again.
  device_ = info.st_dev;
  inode_ = info.st_ino;
  if (access == Access::kRead || access == Access::kAppendUnlocked) {
    status_ = kOk;
  } else if (access == Access::kLock || access == Access::kLockIfFree) {
    status_ = LockWithin(fd_, access == Access::kLock ? kLockWaitSeconds : 0);
  } else {
    int locked;
    do {
      locked = flock(fd_, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    status_ = locked == 0 ? kOk : StatusFromErrno(errno);
  }
}

LockedFile::~LockedFile() {
  if (fd_ >= 0) close(fd_);  // releases the lock
}

int32_t LockedFile::Close() {
  int fd = fd_;
  fd_ = -1;
  // On Linux the descriptor is gone even when close() is interrupted.
  if (fd >= 0 && close(fd) != 0 && errno != EINTR) return StatusFromErrno(errno);
  return kOk;
}

int32_t ReadWholeFile(int fd, std::string* content) {
  content->clear();
  // A page: the stack clash probes would touch every page of a larger
  // buffer at every call, however short the file; the files read whole
  // hold a few lines.
  char buffer[4096];
  for (off_t offset = 0;;) {
    ssize_t n = pread(fd, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return StatusFromErrno(errno);
    if (n == 0) return kOk;
    content->append(buffer, static_cast<size_t>(n));
    offset += n;
  }
}

int32_t LockedFile::ReadAll(std::string* content) const { return ReadWholeFile(fd_, content); }

int32_t LockedFile::KeepMode(unsigned mode) const {
  struct stat info;
  if (fstat(fd_, &info) != 0) return StatusFromErrno(errno);
  if (info.st_uid == geteuid() && (info.st_mode & 07777) != mode &&
      fchmod(fd_, static_cast<mode_t>(mode)) != 0)
    return StatusFromErrno(errno);
  return kOk;
}

int32_t LockedFile::Size(uint64_t* size) const {
  struct stat info;
  if (fstat(fd_, &info) != 0) return StatusFromErrno(errno);
  *size = static_cast<uint64_t>(info.st_size);
  return kOk;
}

int32_t LockedFile::IsAt(int folder, const char* name, bool* same) const {
  *same = false;
  struct stat named;
  if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? kOk : StatusFromErrno(errno);
  *same = named.st_dev == device_ && named.st_ino == inode_;
  return kOk;
}

int32_t LockedFile::Append(std::string_view bytes) const {
  struct stat before;
  if (fstat(fd_, &before) != 0) return StatusFromErrno(errno);
  bool needs_line_feed = false;
  if (before.st_size > 0) {
    char last = '\n';
    ssize_t n;
    do {
      n = pread(fd_, &last, 1, before.st_size - 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return StatusFromErrno(errno);
    needs_line_feed = n == 1 && last != '\n';
  }
  int error;
  {
    FileSizeSignalHeld held;
    error = needs_line_feed ? WriteAll(fd_, "\n", 1) : 0;
    if (error == 0) error = WriteAll(fd_, bytes.data(), bytes.size());
    if (error != 0) {
      held.WriteFailed();
      int ignored = ftruncate(fd_, before.st_size);
      (void)ignored;
    }
  }
  return error == 0 ? kOk : StatusFromErrno(error);
}

}  // namespace vantorlib
