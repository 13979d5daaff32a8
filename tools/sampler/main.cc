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
  // Bytes as they come: text mode would end the input at the first Ctrl+Z,
  // wherever it stands, and so cut an answer short.  The answer reader
  // takes CR LF and Ctrl+Z at the start of a line itself.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  return RunSampler(stdin, stdout, platform::SystemLibraryLoader());
}
