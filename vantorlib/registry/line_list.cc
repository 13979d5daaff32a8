#include "vantorlib/registry/line_list.h"

#include <string.h>

#include <string>

namespace vantorlib {

bool HasLine(std::string_view content, std::string_view line) {
  // A line never holds a line feed; searched for as one, it would match
  // two lines at once.
  if (content.size() <= line.size() || line.find('\n') != std::string_view::npos) return false;
  // The C library's search runs many times faster over a large list than a
  // line at a time: the first line, then a line feed, the line and its own.
  if (content[line.size()] == '\n' && content.compare(0, line.size(), line) == 0) return true;
  std::string needle;
  needle.reserve(line.size() + 2);
  needle.push_back('\n');
  needle.append(line);
  needle.push_back('\n');
  return memmem(content.data(), content.size(), needle.data(), needle.size()) != nullptr;
}

}  // namespace vantorlib
