// For the tests of the locks: a process of the test's own that holds locks
// while the library is called, as another writer, another user or a reader
// of the journal would.  A process, not a thread, because flock() locks
// belong to open files and a process's own locks never make it wait.
#ifndef VANTOR_VANTORLIB_TESTS_SUPPORT_LOCK_HOLDER_H_
#define VANTOR_VANTORLIB_TESTS_SUPPORT_LOCK_HOLDER_H_

#include <sys/types.h>

#include <functional>

class LockHolder {
 public:
  // Forks; the child runs `take`, tells whether it took every lock it meant
  // to, runs `then` (which may let some go) and holds what it still holds
  // until stopped.  It never outlives the test's process.
  explicit LockHolder(const std::function<bool()>& take,
                      const std::function<void()>& then = nullptr);
  ~LockHolder() { Stop(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Whether the child took its locks; false too when it ended before it
  // could tell.
  bool held() const { return held_; }

  // Ends the child by its pid, at once, and waits for it.
  void Stop();

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

#endif  // VANTOR_VANTORLIB_TESTS_SUPPORT_LOCK_HOLDER_H_
