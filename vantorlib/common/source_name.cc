/*
 * Checks a source name in a single pass over its bytes, stopping at the first one that refuses it.
 */
#include "vantorlib/common/source_name.h"

namespace vantorlib {

bool IsAcceptableSourceName(std::string_view name, bool backslash_separates,
                            LeadBytePredicate is_lead_byte) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (size_t i = 0; i < name.size(); ++i) {
    // Where char is signed, 0xE9 would compare as negative and be refused as a control character.
    unsigned char byte = static_cast<unsigned char>(name[i]);
    if (is_lead_byte && is_lead_byte(byte)) {
      if (++i == name.size()) return false;  // half a character
      if (static_cast<unsigned char>(name[i]) < 0x20) return false;
      // The loop's own increment now passes the second byte, so 0x5C after 0x95 never reaches the
      // backslash check.
      continue;
    }
    if (byte < 0x20 || byte == 0x7f || byte == '/') return false;
    if (backslash_separates && byte == '\\') return false;
  }
  return true;
}

}  // namespace vantorlib
