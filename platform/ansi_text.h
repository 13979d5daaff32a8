// The 8-bit strings the library takes and UTF-16, the form in which text
// from outside (the command line, a window's controls, file names) enters
// a Windows program: the ANSI code page on Windows, the locale's encoding
// elsewhere.  The one conversion each way and the one lead-byte test, for
// the tools, the window and the library alike.
#ifndef VANTOR_PLATFORM_ANSI_TEXT_H_
#define VANTOR_PLATFORM_ANSI_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A character the encoding lacks becomes one '?', never a look-alike (a
// look-alike may be "\", "/" or a quote), one beyond the Basic
// Multilingual Plane too; NUL characters are kept.
std::string ToAnsi(std::u16string_view text);

// The way back.  A byte that begins no character of the encoding becomes
// a character that stands for it ('?' or the code page's own); `all_text`,
// when given, tells whether there was none, for a caller that must not
// take such bytes as a name.
std::u16string FromAnsi(std::string_view text, bool* all_text = nullptr);

// Text that says it is UTF-8 (a file that begins with a byte order mark), as
// the library takes it: on Windows converted once to the ANSI code page, as
// ToAnsi converts, and nothing when it is not UTF-8; elsewhere, where the
// library's strings are the bytes as they come, those bytes.
std::optional<std::string> AnsiFromUtf8(std::string_view utf8);

// Whether a byte opens a double-byte character of the ANSI code page, so
// that the byte after it is that character's second half and never a
// blank, quote, "\" or "/" (in code page 932 many characters end in 0x5C).
bool IsAnsiLeadByte(unsigned char byte);

// A lead-byte test passed on: IsAnsiLeadByte, or a code page's own in tests.
using LeadBytePredicate = bool (*)(unsigned char byte);

}  // namespace platform

#endif  // VANTOR_PLATFORM_ANSI_TEXT_H_
