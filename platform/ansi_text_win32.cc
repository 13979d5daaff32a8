#include "platform/ansi_text.h"

#include <windows.h>

namespace platform {

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Best fit would turn a character the code page lacks into a look-alike
// (infinity into "8", some into "\" or "/").  A UTF-8 code page lacks nothing
// and takes neither the flag nor a default character.
void AppendAnsi(std::u16string_view text, bool utf8, std::string* out,
                BOOL* used_default = nullptr) {
  if (text.empty()) return;
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
  int length = static_cast<int>(text.size());
  DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* replacement = utf8 ? nullptr : "?";
  int size =
      WideCharToMultiByte(CP_ACP, flags, wide, length, nullptr, 0, replacement, used_default);
  if (size <= 0) return;
  size_t at = out->size();
  out->resize(at + static_cast<size_t>(size));
  WideCharToMultiByte(CP_ACP, flags, wide, length, out->data() + at, size, replacement,
                      used_default);
}

}  // namespace

// A character beyond the Basic Multilingual Plane is two UTF-16 units, and
// some systems (Wine among them) give each its own '?': one character, one
// mark, so that a text cut to a number of characters never grows past it
// on its way to the library.  Each such pair is converted on its own.
std::string ToAnsi(std::u16string_view text) {
  std::string ansi;
  bool utf8 = GetACP() == CP_UTF8;
  if (utf8) {
    AppendAnsi(text, utf8, &ansi);
    return ansi;
  }
  size_t run = 0;  // where the text not yet converted begins
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (!IsHighSurrogate(text[i]) || !IsLowSurrogate(text[i + 1])) continue;
    AppendAnsi(text.substr(run, i - run), utf8, &ansi);
    std::string pair;
    BOOL used_default = FALSE;
    AppendAnsi(text.substr(i, 2), utf8, &pair, &used_default);
    ansi += used_default || pair.empty() ? std::string("?") : pair;
    run = ++i + 1;
  }
  AppendAnsi(text.substr(run), utf8, &ansi);
  return ansi;
}

std::u16string FromAnsi(std::string_view text, bool* all_text) {
  if (all_text) *all_text = true;
  if (text.empty()) return std::u16string();
  int length = static_cast<int>(text.size());
  DWORD flags = MB_ERR_INVALID_CHARS;
  int size = MultiByteToWideChar(CP_ACP, flags, text.data(), length, nullptr, 0);
  if (size <= 0) {
    if (all_text) *all_text = false;
    flags = 0;
    size = MultiByteToWideChar(CP_ACP, flags, text.data(), length, nullptr, 0);
  }
  std::u16string wide(static_cast<size_t>(size), u'\0');
  MultiByteToWideChar(CP_ACP, flags, text.data(), length, reinterpret_cast<wchar_t*>(wide.data()),
                      size);
  return wide;
}

// MB_ERR_INVALID_CHARS refuses what is no UTF-8: a byte out of place, a
// sequence cut short, an overlong form, an encoded surrogate.
std::optional<std::string> AnsiFromUtf8(std::string_view utf8) {
  if (utf8.empty()) return std::string();
  int length = static_cast<int>(utf8.size());
  int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::u16string wide(static_cast<size_t>(size), u'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length,
                      reinterpret_cast<wchar_t*>(wide.data()), size);
  return ToAnsi(wide);
}

bool IsAnsiLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

}  // namespace platform
