// A file in one of the library's folders (the home folder, the machine-wide
// registry's), held under an advisory lock for as long as the object lives
// where its access asks for one: the one way the library touches its
// files, so that processes writing at once never interleave.  Files are
// opened relative to the already checked folder and never through a
// symbolic link.
#ifndef VANTOR_VANTORLIB_COMMON_LOCKED_FILE_H_
#define VANTOR_VANTORLIB_COMMON_LOCKED_FILE_H_

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "vantorlib/common/status.h"

namespace vantorlib {

// When one call's waits for its locks end, all of them together: a call
// that takes one lock after another, or the same again, ends within the
// time it was given from its start, whichever of them stays taken.
class LockDeadline {
 public:
  explicit LockDeadline(int seconds_from_now);

  bool Passed() const;

 private:
  struct timespec at_ {};
};

class LockedFile {
 public:
  enum class Access {
    // An existing file, read without a lock, which readers of a file that
    // others may read could otherwise be made to wait for; a missing one
    // is kPathNotFound.
    kReadWithoutLock,
    // Created if need be and opened for appending, without a lock: for a
    // caller that holds another lock of its own, or that only makes sure
    // the file can be had.
    kAppendWithoutLock,
    // Created if need be (with `create_mode`), under an exclusive lock
    // waited for until the deadline whatever signals arrive, then
    // kTimeout.  A lock is trusted only while the name still leads to the
    // locked file: one taken on a file removed or replaced meanwhile is let
    // go and the file there now locked instead, within the same time.
    kLock,
    // The same, except that a lock held only by processes that may not
    // write the file (neither the caller's, its owner's nor root's), such
    // as another user allowed to read it, is not waited for: the file is
    // then used without one.  For a file that earlier releases lock
    // themselves and that others may read.
    kLockBesideReaders,
    // As kLock, but only if the lock is free now, otherwise kTimeout: for
    // work that can as well be left to the next caller.
    kLockIfFree,
  };
  // How long one call waits for its locks, all of them together.
  static constexpr int kLockWaitSeconds = 10;

  // `name` is a plain file name inside the folder open as `folder`.  A
  // lock is waited for until `deadline`, the call's own, which each lock
  // the call takes shares; kLockIfFree waits for none.
  LockedFile(int folder, const char* name, Access access, unsigned create_mode = 0600,
             const LockDeadline& deadline = LockDeadline(kLockWaitSeconds));
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // kOk once the file is open and locked, otherwise why not.
  Status status() const { return status_; }

  // The open file, for reads at an offset of the caller's; -1 when none.
  int fd() const { return fd_; }

  Status ReadAll(std::string* content) const;

  Status Size(uint64_t* size) const;

  // Whether the open file is still the one that `name` names in `folder`,
  // or has been renamed away (or replaced) meanwhile.
  Status IsAt(int folder, const char* name, bool* same) const;

  // Appends `bytes`, after a line feed of its own when the file does not
  // end with one, so that a torn last line stays alone.  Goes on until all
  // of it is written or the system says why not; then the file is cut back
  // to where it was, so that no torn record stays behind.
  Status Append(std::string_view bytes) const;

  // Gives the file `mode`, whatever the umask made of it, when the caller
  // owns it.
  Status KeepMode(unsigned mode) const;

  // Closes the file, releasing the lock; a write error that shows only now
  // is a status too.
  Status Close();

 private:
  // Opens the file into fd_ and checks it, without locking it.
  Status Open(int folder, const char* name, Access access, unsigned create_mode);

  int fd_ = -1;
  int slot_ = -1;                    // where a fork finds fd_ noted; -1 when it is not
  Status status_ = kGeneralFailure;  // until the constructor has run
  dev_t device_ = 0;                 // of the open file, once status_ is kOk
  ino_t inode_ = 0;
  uid_t owner_ = 0;
};

// The whole content of the open file `fd`, from its start whatever its
// offset, into `content`.
Status ReadWholeFile(int fd, std::string* content);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_COMMON_LOCKED_FILE_H_
