// Lists kept one entry a line, as the registries of sources are: whether a
// list holds an entry.
#ifndef VANTOR_VANTORLIB_LINE_LIST_H_
#define VANTOR_VANTORLIB_LINE_LIST_H_

#include <string_view>

namespace vantorlib {

// Whether one line of `content` is exactly `line`.  The last line counts
// even without its line feed: a writer puts one there before it appends,
// so reader and writer see the same names.
bool HasLine(std::string_view content, std::string_view line);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_LINE_LIST_H_
