/*
 * Compares each line that ends in a line feed; a tail without one is never looked at.
 */
#include "vantorlib/registry/line_list.h"

namespace vantorlib {

bool HasLine(std::string_view content, std::string_view line) {
  for (size_t end; (end = content.find('\n')) != std::string_view::npos;) {
    if (content.substr(0, end) == line) return true;
    content.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace vantorlib
