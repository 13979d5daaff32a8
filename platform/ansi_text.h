// Text from a window's controls (UTF-16) as the 8-bit string a library
// takes: the ANSI code page on Windows, the locale's encoding elsewhere.
// A character the encoding lacks becomes '?'; NUL characters are kept.
#ifndef VANTOR_PLATFORM_ANSI_TEXT_H_
#define VANTOR_PLATFORM_ANSI_TEXT_H_

#include <string>
#include <string_view>

namespace platform {

std::string ToAnsi(std::u16string_view text);

}  // namespace platform

#endif  // VANTOR_PLATFORM_ANSI_TEXT_H_
