#include "platform/console.h"

#include <signal.h>
#include <stdio.h>
#include <unistd.h>

namespace platform {

void SetUpStandardOutput() {
  // A reader that went away, or a file that reached the file-size limit
  // (ulimit -f), must not end the tool before it has reported its outcome
  // in the exit code.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  static char buffer[4096];
  if (isatty(STDOUT_FILENO))
    setvbuf(stdout, nullptr, _IONBF, 0);
  else
    setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

}  // namespace platform
