#include "platform/ansi_text.h"

#include <climits>
#include <cuchar>
#include <cwchar>

namespace platform {

std::string ToAnsi(std::u16string_view text) {
  std::string out;
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (char16_t unit : text) {
    size_t n = std::c16rtomb(bytes, unit, &state);
    if (n == static_cast<size_t>(-1)) {
      out.push_back('?');
      state = std::mbstate_t{};
      continue;
    }
    out.append(bytes, n);  // 0 for the first half of a surrogate pair
  }
  return out;
}

}  // namespace platform
