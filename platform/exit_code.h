// The process exit code that reports a library status.  Windows keeps all
// 32 bits; POSIX keeps 8, so there a failure is folded into 1..255 and never
// reads as success.
#ifndef VANTOR_PLATFORM_EXIT_CODE_H_
#define VANTOR_PLATFORM_EXIT_CODE_H_

#include <cstdint>

namespace platform {

int ExitCodeFor(int32_t status);

}  // namespace platform

#endif  // VANTOR_PLATFORM_EXIT_CODE_H_
