/*
 * Looks for an entry by cutting lines off the front of the view, without copying the content.
 */
#include "vantorlib/line_list.h"

namespace vantorlib {

bool HasLine(std::string_view content, std::string_view line) {
  while (!content.empty()) {
    size_t end = content.find('\n');
    if (content.substr(0, end) == line) return true;
    // Without this stop, npos + 1 would wrap to 0 and the loop would never end.
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace vantorlib
