/*
 * Forks a child that takes locks and reports with one byte through a pipe; the constructor waits
 * for that byte, so the outcome is settled when it returns.
 */
#include "vantorlib/tests/support/lock_holder.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

LockHolder::LockHolder(const std::function<bool()>& take, const std::function<void()>& then) {
  int ready[2];
  if (pipe(ready) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(ready[0]);
    char held = take() ? 'y' : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(98);
    if (then) then();
    for (;;) pause();
  }
  // With this end closed, a child that dies before reporting gives end of file here, not an
  // endless wait.
  close(ready[1]);
  char held = 0;
  held_ = pid_ > 0 && read(ready[0], &held, 1) == 1 && held == 'y';
  close(ready[0]);
}

void LockHolder::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}
