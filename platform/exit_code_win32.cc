/*
 * Hands the status back unchanged, so -2 stays -2 here.
 */
#include "platform/exit_code.h"

namespace platform {

int ExitCodeFor(int32_t status) { return status; }

}  // namespace platform
