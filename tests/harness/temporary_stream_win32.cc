/*
 * Makes a uniquely named file in the temporary folder and wraps its handle first in a descriptor,
 * then in a stream; closing the stream closes all three and so deletes the file.
 */
#include "tests/harness/temporary_stream.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace harness {

FILE* OpenTemporaryStream() {
  char folder[MAX_PATH + 1], path[MAX_PATH + 1];
  if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "vt", 0, path))
    return nullptr;
  // GetTempFileNameA has already created the file, hence CREATE_ALWAYS.
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    return nullptr;
  }
  return _fdopen(fd, "w+b");
}

}  // namespace harness
