#include "vantorlib/file/rotation_settings.h"

namespace vantorlib {

uint64_t ParseSetting(const char* text, uint64_t fallback, uint64_t largest) {
  if (!text || !*text) return fallback;
  uint64_t value = 0;
  bool over = false;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return fallback;
    uint64_t digit = static_cast<uint64_t>(*p - '0');
    // A digit above `largest` is beyond it at once; the subtraction would
    // wrap around for a limit under 10.
    if (digit > largest || value > (largest - digit) / 10) over = true;
    if (!over) value = value * 10 + digit;
  }
  if (over) return largest;
  return value == 0 ? fallback : value;
}

}  // namespace vantorlib
