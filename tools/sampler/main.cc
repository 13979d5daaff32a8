#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "platform/console.h"
#include "platform/dynamic_library.h"
#include "tools/sampler/sampler.h"

// Command-line arguments are ignored.
int main() {
  platform::SetUpStandardOutput();
#ifdef _WIN32
  // Text mode: an answer typed at a console ends in CR LF, and the CR must
  // not become part of the word.
  _setmode(_fileno(stdin), _O_TEXT);
#endif
  return RunSampler(stdin, stdout, platform::SystemLibraryLoader());
}
