#include "vantorlib/common/locked_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vantorlib/common/descriptor.h"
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

// A lock belongs to the open file, which a fork shares with the child: a
// child forked while another thread holds one would hold it too, for as
// long as it lives, and wait for ever on its own copy when it writes.  So
// every file the library opens is noted with the thread that opened it,
// and a child closes the copies of every other thread's at once.  Opening
// and closing with the note is a window that a fork waits for, so that no
// file is ever open in a child without being noted.  Only fork() runs the
// handlers: a child that the system call or _Fork() makes closes nothing.
struct NotedFile {
  std::atomic<int> fd{-1};  // -2 while being noted
  pthread_t owner{};
};

class ForkGuard {
 public:
  ForkGuard() { pthread_atfork(Prepare, AfterInParent, AfterInChild); }

  // openat() noted, where in the table into `*slot`, -1 when the table is
  // full: the file is then open all the same, only not closed in a child.
  // -1 with errno as openat() gives it.
  static int Open(int folder, const char* name, int flags, mode_t mode, int* slot) {
    Enter();
    int fd = openat(folder, name, flags, mode);
    int error = errno;
    *slot = fd >= 0 ? Note(fd) : -1;
    Leave();
    errno = error;
    return fd;
  }

  // close(), the note at `slot` taken away.
  static int Close(int fd, int slot) {
    Enter();
    if (slot >= 0) slots_[slot].fd.store(-1);
    int closed = close(fd);
    int error = errno;
    Leave();
    errno = error;
    return closed;
  }

 private:
  // Each search starts where the last one did, so that with most files
  // closed again at once the first slot tried is free.
  static int Note(int fd) {
    unsigned start = next_.fetch_add(1, std::memory_order_relaxed);
    for (unsigned tried = 0; tried < kSlots; ++tried) {
      unsigned at = (start + tried) % kSlots;
      int free = -1;
      if (slots_[at].fd.compare_exchange_strong(free, -2)) {
        slots_[at].owner = pthread_self();
        slots_[at].fd.store(fd);
        next_.store(at + 1, std::memory_order_relaxed);
        return static_cast<int>(at);
      }
    }
    return -1;
  }

  static void Enter() {
    for (;;) {
      while (forks_.load() != 0) sched_yield();
      in_window_.fetch_add(1);
      if (forks_.load() == 0) return;
      in_window_.fetch_sub(1);
    }
  }
  static void Leave() { in_window_.fetch_sub(1); }

  // Called by the forking thread: the fork waits until no thread is between
  // opening a file and noting it, or between taking the note and closing.
  static void Prepare() {
    forks_.fetch_add(1);
    while (in_window_.load() != 0) sched_yield();
  }
  static void AfterInParent() { forks_.fetch_sub(1); }
  // The child has only the forking thread: every other thread's files are
  // copies that no one will ever close.
  static void AfterInChild() {
    for (NotedFile& slot : slots_) {
      int fd = slot.fd.load();
      if (fd >= 0 && !pthread_equal(slot.owner, pthread_self())) {
        close(fd);
        slot.fd.store(-1);
      }
    }
    in_window_.store(0);
    forks_.store(0);
  }

  // Each call keeps two or three files open at once, so that this is
  // room for more than a thousand threads in the library together; those
  // beyond still write.
  static constexpr unsigned kSlots = 4096;
  static inline NotedFile slots_[kSlots];
  static inline std::atomic<unsigned> next_{0};
  static inline std::atomic<int> in_window_{0};
  static inline std::atomic<int> forks_{0};
};

const ForkGuard fork_guard;

// The whole of a file of the system's, read as a stream; "" when it cannot be.
std::string SystemFile(const char* path) {
  std::string content;
  Descriptor fd(open(path, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return content;
  char buffer[4096];
  for (ssize_t n; (n = read(fd.get(), buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      content.clear();
      break;
    }
    content.append(buffer, static_cast<size_t>(n));
  }
  return content;
}

// Whether process `pid` runs as a user that may write a file of `owner`:
// that user, root or the caller's, which the library itself runs as.  An
// unknown process may.
bool MayWrite(long pid, uid_t owner) {
  if (pid <= 0) return true;  // not seen from here
  std::string status = SystemFile(("/proc/" + std::to_string(pid) + "/status").c_str());
  size_t at = status.find("\nUid:");
  if (at == std::string::npos) return true;
  // Real, effective, saved and file-system user: the effective one counts.
  char* end = nullptr;
  strtoul(status.c_str() + at + 5, &end, 10);
  unsigned long effective = strtoul(end, &end, 10);
  return effective == owner || effective == 0 || effective == geteuid();
}

// Whether every process that holds a lock on the file `inode` of `owner`,
// or waits to take an exclusive one, is one that may not write it.  Where
// the system does not tell (no /proc), or the lock went meanwhile, no.
// Inodes are matched by number alone, since some file systems show another
// device there than the file's own: a lock of another file system's file
// of the same number only makes this answer no more often.
bool OnlyReadersHold(ino_t inode, uid_t owner) {
  std::string locks = SystemFile("/proc/locks");
  std::string number = ":" + std::to_string(inode) + " ";
  bool held = false;
  for (size_t start = 0, end; start < locks.size(); start = end + 1) {
    end = locks.find('\n', start);
    if (end == std::string::npos) end = locks.size();
    std::string line = locks.substr(start, end - start);
    // "1: FLOCK  ADVISORY  WRITE 4711 fe:00:1234 0 EOF", a waiter with "->".
    size_t kind = line.find(" FLOCK ");
    if (kind == std::string::npos || line.find(number) == std::string::npos) continue;
    char type[16] = "";
    long pid = 0;
    if (sscanf(line.c_str() + kind, " FLOCK ADVISORY %15s %ld", type, &pid) != 2) return false;
    bool waiting = line.find("->") != std::string::npos;
    if (waiting && std::string(type) != "WRITE") continue;
    if (MayWrite(pid, owner)) return false;
    held = true;
  }
  return held;
}

// The exclusive lock on `fd`, tried until it is free or `deadline` has
// passed; with `beside_readers` not waited for, and not taken, when only
// processes that may not write the file `inode` of `owner` hold it.
// A signal neither restarts the wait nor lengthens it.
Status LockBefore(int fd, const LockDeadline& deadline, bool beside_readers, ino_t inode,
                  uid_t owner) {
  long pause_ns = 100000;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return kOk;
    if (errno != EWOULDBLOCK && errno != EINTR) return StatusFromErrno(errno);
    if (beside_readers && OnlyReadersHold(inode, owner)) return kOk;
    if (deadline.Passed()) return kTimeout;
    timespec pause{0, pause_ns};
    nanosleep(&pause, nullptr);  // an interrupted pause only ends early
    if (pause_ns < 20000000) pause_ns *= 2;
  }
}

}  // namespace

LockDeadline::LockDeadline(int seconds_from_now) {
  clock_gettime(CLOCK_MONOTONIC, &at_);
  at_.tv_sec += seconds_from_now;
}

bool LockDeadline::Passed() const {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec > at_.tv_sec || (now.tv_sec == at_.tv_sec && now.tv_nsec >= at_.tv_nsec);
}

LockedFile::LockedFile(int folder, const char* name, Access access, unsigned create_mode,
                       const LockDeadline& deadline) {
  const LockDeadline now(0);
  const LockDeadline& until = access == Access::kLockIfFree ? now : deadline;
  for (;;) {
    status_ = Open(folder, name, access, create_mode);
    if (status_ != kOk || access == Access::kReadWithoutLock ||
        access == Access::kAppendWithoutLock)
      return;
    if ((status_ = LockBefore(fd_, until, access == Access::kLockBesideReaders, inode_, owner_)) !=
        kOk)
      return;
    // Removed or replaced while this writer waited, the file is no longer
    // the lock that others take: whoever took the one there now may be
    // writing.
    bool same = false;
    if ((status_ = IsAt(folder, name, &same)) != kOk || same) return;
    ForkGuard::Close(fd_, slot_);
    fd_ = -1;
  }
}

Status LockedFile::Open(int folder, const char* name, Access access, unsigned create_mode) {
  int flags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  flags |= access == Access::kReadWithoutLock ? O_RDONLY : O_RDWR | O_CREAT | O_APPEND;
  fd_ = ForkGuard::Open(folder, name, flags, static_cast<mode_t>(create_mode), &slot_);
  if (fd_ < 0) {
    // A link in place of the file is refused, never followed; so is a
    // folder or a socket (which cannot be opened at all), as any other
    // file that is not a regular one.
    return errno == ELOOP || errno == EISDIR || errno == ENXIO ? kAccessDenied
                                                               : StatusFromErrno(errno);
  }
  struct stat info;
  if (fstat(fd_, &info) != 0) return StatusFromErrno(errno);
  if (!S_ISREG(info.st_mode)) return kAccessDenied;
  // Which file is open never changes, unlike its size: kept, not asked again.
  device_ = info.st_dev;
  inode_ = info.st_ino;
  owner_ = info.st_uid;
  return kOk;
}

LockedFile::~LockedFile() {
  if (fd_ >= 0) ForkGuard::Close(fd_, slot_);  // releases the lock
}

Status LockedFile::Close() {
  int fd = fd_, slot = slot_;
  fd_ = slot_ = -1;
  // On Linux the descriptor is gone even when close() is interrupted.
  if (fd >= 0 && ForkGuard::Close(fd, slot) != 0 && errno != EINTR) return StatusFromErrno(errno);
  return kOk;
}

Status ReadWholeFile(int fd, std::string* content) {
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

Status LockedFile::ReadAll(std::string* content) const { return ReadWholeFile(fd_, content); }

Status LockedFile::KeepMode(unsigned mode) const {
  struct stat info;
  if (fstat(fd_, &info) != 0) return StatusFromErrno(errno);
  if (info.st_uid == geteuid() && (info.st_mode & 07777) != mode &&
      fchmod(fd_, static_cast<mode_t>(mode)) != 0)
    return StatusFromErrno(errno);
  return kOk;
}

Status LockedFile::Size(uint64_t* size) const {
  struct stat info;
  if (fstat(fd_, &info) != 0) return StatusFromErrno(errno);
  *size = static_cast<uint64_t>(info.st_size);
  return kOk;
}

Status LockedFile::IsAt(int folder, const char* name, bool* same) const {
  *same = false;
  struct stat named;
  if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? kOk : StatusFromErrno(errno);
  *same = named.st_dev == device_ && named.st_ino == inode_;
  return kOk;
}

Status LockedFile::Append(std::string_view bytes) const {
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
