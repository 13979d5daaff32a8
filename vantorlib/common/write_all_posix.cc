#include "vantorlib/common/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace vantorlib {

int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // no progress and no reason: never loop for ever
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace vantorlib
