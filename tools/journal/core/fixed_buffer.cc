/*
 * Counts and cuts text by code point: both functions step through it with UnitsAt, so a surrogate
 * pair advances two units but counts once.
 */
#include "tools/journal/core/fixed_buffer.h"

namespace journal {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The UTF-16 units of the character that starts at `at`.
size_t UnitsAt(std::u16string_view text, size_t at) {
  return IsHighSurrogate(text[at]) && at + 1 < text.size() && IsLowSurrogate(text[at + 1]) ? 2 : 1;
}

}  // namespace

size_t CharacterCount(std::u16string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); at += UnitsAt(text, at)) ++count;
  return count;
}

void FixedBuffer::StoreWithNul(std::u16string_view text) {
  std::u16string stored(text);
  stored.push_back(u'\0');
  size_t at = 0, count = 0;
  // The NUL counts too: at length 5, three letters and a pair keep it, while four and a pair push
  // it out.
  for (; at < stored.size() && count < length_; at += UnitsAt(stored, at)) ++count;
  stored.resize(at);
  stored.append(length_ - count, u' ');
  chars_ = std::move(stored);
}

}  // namespace journal
