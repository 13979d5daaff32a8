// Turning the console tools' text answers into a record's message number
// and event type code.
#ifndef VANTOR_TOOLS_COMMON_RECORD_VALUES_H_
#define VANTOR_TOOLS_COMMON_RECORD_VALUES_H_

#include <cstddef>
#include <cstdint>
#include <optional>

namespace record_values {

// Reads text the way atoi does (white space, one sign, the digits, the rest
// ignored) and gives the number only when it lies from 1 to 5.  A digit
// string of any length is judged by its true value, so one too large for 32
// bits is refused rather than wrapped.
std::optional<int32_t> MessageNumberFromText(const char* text);

// Builds a message number from a sign and a run of decimal digits fed one
// at a time, for readers that take them from a stream.  However many digits
// come (leading zeros included), the result is judged by their true value.
class MessageNumberDigits {
 public:
  void SetNegative() { negative_ = true; }
  void Add(char digit);
  bool empty() const { return count_ == 0; }
  // The number when it lies from 1 to 5; nothing otherwise.
  std::optional<int32_t> Result() const;

 private:
  int64_t value_ = 0;  // capped once past the range: it never comes back
  bool negative_ = false;
  size_t count_ = 0;
};

// The event type code for the first character of a type word: I, S or W in
// either case (only a to z are folded).  Nothing for any other character.
std::optional<int32_t> EventTypeFromLetter(char first);

}  // namespace record_values

#endif  // VANTOR_TOOLS_COMMON_RECORD_VALUES_H_
