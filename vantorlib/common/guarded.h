// The one way an entry point runs its body: no C++ exception may leave the
// library through its C interface, where it would end the caller.  Running
// out of memory becomes the memory status, anything else the general one.
#ifndef VANTOR_VANTORLIB_COMMON_GUARDED_H_
#define VANTOR_VANTORLIB_COMMON_GUARDED_H_

#include <cstdint>
#include <new>

#include "vantorlib/common/status.h"

namespace vantorlib {

template <typename Body>
int32_t Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return kNotEnoughMemory;
  } catch (...) {
    return kGeneralFailure;
  }
}

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_COMMON_GUARDED_H_
