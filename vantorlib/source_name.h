// Which source names the library accepts.  A name may end up as a registry
// key or beside files, so nothing in it may climb out of where it is put.
#ifndef VANTOR_VANTORLIB_SOURCE_NAME_H_
#define VANTOR_VANTORLIB_SOURCE_NAME_H_

#include <string_view>

namespace vantorlib {

// 1 to 255 bytes; no "/", no control character; not "." or "..".  Where
// "\" separates key or path components (Windows), it is refused as well.
bool IsAcceptableSourceName(std::string_view name, bool backslash_separates);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_SOURCE_NAME_H_
