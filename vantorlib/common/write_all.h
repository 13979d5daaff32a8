// Writing a whole buffer to a descriptor, however many calls the kernel
// wants for it.
#ifndef VANTOR_VANTORLIB_COMMON_WRITE_ALL_H_
#define VANTOR_VANTORLIB_COMMON_WRITE_ALL_H_

#include <cstddef>

namespace vantorlib {

// Writes all of `size` bytes; 0, or the errno of the call that wrote
// nothing (EIO for one that wrote nothing and said no reason).
int WriteAll(int fd, const char* data, size_t size);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_COMMON_WRITE_ALL_H_
