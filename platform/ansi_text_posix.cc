#include "platform/ansi_text.h"

#include <climits>
#include <cuchar>
#include <cwchar>

namespace platform {

namespace {
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
}  // namespace

std::string ToAnsi(std::u16string_view text) {
  std::string out;
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    // Half of a surrogate pair is no character.  c16rtomb would hold a lone
    // high half and then refuse the character after it, losing that one.
    bool pair = IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
    if (!pair && (IsHighSurrogate(unit) || IsLowSurrogate(unit))) {
      out.push_back('?');
      continue;
    }
    if (pair) {
      // The high half is held in the state; the low half writes the pair.
      std::c16rtomb(bytes, unit, &state);
      unit = text[++i];
    }
    size_t n = std::c16rtomb(bytes, unit, &state);
    if (n == static_cast<size_t>(-1)) {
      out.push_back('?');
      state = std::mbstate_t{};
      continue;
    }
    out.append(bytes, n);
  }
  return out;
}

std::u16string FromAnsi(std::string_view text, bool* all_text) {
  if (all_text) *all_text = true;
  std::u16string out;
  std::mbstate_t state{};
  size_t i = 0;
  while (i < text.size()) {
    char16_t unit = 0;
    size_t n = std::mbrtoc16(&unit, text.data() + i, text.size() - i, &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
      if (all_text) *all_text = false;
      out.push_back(u'?');
      state = std::mbstate_t{};
      ++i;
      continue;
    }
    out.push_back(unit);
    i += n == 0 ? 1 : n;  // 0: a NUL character, one byte
    if (IsHighSurrogate(unit)) {
      // The low half comes from the next call, which consumes nothing;
      // after the last character there are no bytes left to make it with.
      static const char kNothing[] = "";
      bool low = std::mbrtoc16(&unit, kNothing, 1, &state) == static_cast<size_t>(-3);
      if (!low && all_text) *all_text = false;
      out.push_back(low ? unit : u'?');
    }
  }
  return out;
}

std::optional<std::string> AnsiFromUtf8(std::string_view utf8) { return std::string(utf8); }

// UTF-8 and the other encodings of a POSIX locale never put an ASCII byte
// inside a character.
bool IsAnsiLeadByte(unsigned char) { return false; }

}  // namespace platform
