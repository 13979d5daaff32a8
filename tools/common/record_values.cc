/*
 * Reads a message number one character at a time, with the range checked only at the end, and maps
 * a letter to its event type.
 */
#include "tools/common/record_values.h"

#include "contract/vantorlib.h"

namespace record_values {

bool MessageNumberReader::Take(int c) {
  if (part_ == Part::kWhiteSpace) {
    if (IsWhiteSpace(c)) return true;
    // No return here: a first digit falls through and is counted below. After a sign, a second one
    // ends the number.
    part_ = Part::kDigits;
    if (c == '+' || c == '-') {
      negative_ = c == '-';
      return true;
    }
  }
  if (part_ == Part::kDigits && c >= '0' && c <= '9') {
    ++count_;
    // Stops growing once past the maximum, so no length overflows: 4294967297 stays at 42 and is
    // refused.
    if (value_ <= VANTOR_MESSAGE_MAX) value_ = value_ * 10 + (c - '0');
    return true;
  }
  part_ = Part::kEnded;
  return false;
}

std::optional<int32_t> MessageNumberReader::Result() const {
  if (count_ == 0) return std::nullopt;
  int64_t value = negative_ ? -value_ : value_;
  if (value < VANTOR_MESSAGE_MIN || value > VANTOR_MESSAGE_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<int32_t> MessageNumberFromText(const char* text) {
  MessageNumberReader number;
  // The terminating null fits no part of the number, so the loop cannot run past it.
  for (const char* p = text; number.Take(static_cast<unsigned char>(*p));) ++p;
  return number.Result();
}

std::optional<int32_t> EventTypeFromLetter(char first) {
  char c = first;
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  switch (c) {
    case 'I': return VANTOR_TYPE_INFORMATION;
    case 'S': return VANTOR_TYPE_ERROR;
    case 'W': return VANTOR_TYPE_WARNING;
    default: return std::nullopt;
  }
}

}  // namespace record_values
