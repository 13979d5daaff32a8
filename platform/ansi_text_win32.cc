#include "platform/ansi_text.h"

#include <windows.h>

namespace platform {

std::string ToAnsi(std::u16string_view text) {
  if (text.empty()) return std::string();
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
  int length = static_cast<int>(text.size());
  // Best fit would turn a character the code page lacks into a look-alike
  // (infinity into "8", some into "\" or "/").  A UTF-8 code page lacks nothing
  // and takes neither the flag nor a default character.
  bool utf8 = GetACP() == CP_UTF8;
  DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* replacement = utf8 ? nullptr : "?";
  int size = WideCharToMultiByte(CP_ACP, flags, wide, length, nullptr, 0, replacement, nullptr);
  std::string ansi(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide, length, ansi.data(), size, replacement, nullptr);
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

bool IsAnsiLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

}  // namespace platform
