// Lists kept one entry a line, as the registries of sources are: whether a
// list holds an entry.
#ifndef VANTOR_VANTORLIB_REGISTRY_LINE_LIST_H_
#define VANTOR_VANTORLIB_REGISTRY_LINE_LIST_H_

#include <string_view>

namespace vantorlib {

// Whether one whole line of `content`, ended by its line feed, is exactly
// `line`.  A last line without one is not yet whole: a list read while a
// writer appends may end in the middle of its line.
bool HasLine(std::string_view content, std::string_view line);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_REGISTRY_LINE_LIST_H_
