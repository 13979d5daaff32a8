#include "platform/exit_code.h"

namespace platform {

int ExitCodeFor(int32_t status) {
  if (status == 0) return 0;
  // The low 8 bits, as a shell's "exit -2" gives 254; a status whose low
  // bits are all zero (256, say) must still fail.
  int low = static_cast<int>(static_cast<uint32_t>(status) & 0xFFu);
  return low != 0 ? low : 255;
}

}  // namespace platform
