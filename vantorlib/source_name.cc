/*
 * Checks a source name byte by byte without decoding it, so bytes from 0x80 up pass in any
 * encoding.
 */
#include "vantorlib/source_name.h"

namespace vantorlib {

bool IsAcceptableSourceName(std::string_view name, bool backslash_separates) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (char c : name) {
    // Where char is signed, 0xe9 would be negative and fall below 0x20.
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '/') return false;
    if (backslash_separates && c == '\\') return false;
  }
  return true;
}

}  // namespace vantorlib
