// Text from a window's controls (UTF-16) as the 8-bit string a library
// takes: the ANSI code page on Windows, the locale's encoding elsewhere.
// A character the encoding lacks becomes '?', never a look-alike (a
// look-alike may be "\", "/" or a quote); NUL characters are kept.
#ifndef VANTOR_PLATFORM_ANSI_TEXT_H_
#define VANTOR_PLATFORM_ANSI_TEXT_H_

#include <string>
#include <string_view>

namespace platform {

std::string ToAnsi(std::u16string_view text);

// The way back, to show what a library was given; a byte that begins no
// character of the encoding becomes '?'.
std::u16string FromAnsi(std::string_view text);

}  // namespace platform

#endif  // VANTOR_PLATFORM_ANSI_TEXT_H_
