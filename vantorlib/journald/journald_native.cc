/*
 * Packs name and value pairs into the journal's wire form, giving a value its length in front when
 * a line feed would otherwise end it early.
 */
#include "vantorlib/journald/journald_native.h"

namespace vantorlib {

std::string EncodeJournaldFields(const std::vector<JournaldField>& fields) {
  std::string out;
  for (auto [name, value] : fields) {
    out.append(name);
    if (value.find('\n') == std::string_view::npos) {
      out.push_back('=');
    } else {
      out.push_back('\n');
      uint64_t size = value.size();
      // Shifting puts the lowest byte first on any machine: a length of 3 becomes 03 and seven
      // zero bytes.
      for (int byte = 0; byte < 8; ++byte) out.push_back(static_cast<char>(size >> (8 * byte)));
    }
    out.append(value);
    out.push_back('\n');
  }
  return out;
}

}  // namespace vantorlib
