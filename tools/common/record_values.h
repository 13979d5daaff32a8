// Turning the console tools' text answers into a record's message number
// and event type code.
#ifndef VANTOR_TOOLS_COMMON_RECORD_VALUES_H_
#define VANTOR_TOOLS_COMMON_RECORD_VALUES_H_

#include <cstddef>
#include <cstdint>
#include <optional>

namespace record_values {

// White space of the classic locale, decided on the byte's value so that
// bytes above 127 are ordinary characters.
inline bool IsWhiteSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The message number's grammar, the atoi rule: white space, one optional
// sign, the decimal digits; the first character that fits none of them
// ends the number.  Fed one character at a time, so that a reader of a
// string and a reader of a stream share it.  However many digits come
// (leading zeros included), the number is judged by their true value.
class MessageNumberReader {
 public:
  // True when `c` (a byte's value, or EOF) is part of the number and taken;
  // false for the character that ends it, which the caller leaves unread.
  bool Take(int c);
  // The number when its value lies from 1 to 5; nothing for any other
  // value, and for text without digits.
  std::optional<int32_t> Result() const;

 private:
  enum class Part { kWhiteSpace, kDigits, kEnded };
  Part part_ = Part::kWhiteSpace;
  int64_t value_ = 0;  // capped once past the range: it never comes back
  bool negative_ = false;
  size_t count_ = 0;
};

// Reads text the way atoi does (white space, one sign, the digits, the rest
// ignored) and gives the number only when it lies from 1 to 5.  A digit
// string of any length is judged by its true value, so one too large for 32
// bits is refused rather than wrapped.
std::optional<int32_t> MessageNumberFromText(const char* text);

// The event type code for the first character of a type word: I, S or W in
// either case (only a to z are folded).  Nothing for any other character.
std::optional<int32_t> EventTypeFromLetter(char first);

}  // namespace record_values

#endif  // VANTOR_TOOLS_COMMON_RECORD_VALUES_H_
