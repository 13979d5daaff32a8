// Which source names the library accepts.  A name may end up as a registry
// key or beside files, so nothing in it may climb out of where it is put.
#ifndef VANTOR_VANTORLIB_COMMON_SOURCE_NAME_H_
#define VANTOR_VANTORLIB_COMMON_SOURCE_NAME_H_

#include <string_view>

#include "platform/ansi_text.h"

namespace vantorlib {

using platform::LeadBytePredicate;

// 1 to 255 bytes; no "/", no control character; not "." or "..".  Where
// "\" separates key or path components (Windows), it is refused as well.
// With `is_lead_byte`, the name is read character by character: the second
// byte of a double-byte character is never taken for "\" or "/" (in code
// page 932 many characters end in 0x5C), and a name that ends in the middle
// of one is refused.
bool IsAcceptableSourceName(std::string_view name, bool backslash_separates,
                            LeadBytePredicate is_lead_byte = nullptr);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_COMMON_SOURCE_NAME_H_
