#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace platform {

void SetUpStandardOutput() {
  // Text mode: each line feed reaches a console, file or pipe as CR LF.
  _setmode(_fileno(stdout), _O_TEXT);
  static char buffer[4096];
  if (_isatty(_fileno(stdout)))
    setvbuf(stdout, nullptr, _IONBF, 0);
  else
    setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

}  // namespace platform
