#include "tools/common/record_values.h"

#include "contract/vantorlib.h"

namespace record_values {

void MessageNumberDigits::Add(char digit) {
  ++count_;
  if (value_ <= VANTOR_MESSAGE_MAX) value_ = value_ * 10 + (digit - '0');
}

std::optional<int32_t> MessageNumberDigits::Result() const {
  int64_t value = negative_ ? -value_ : value_;
  if (value < VANTOR_MESSAGE_MIN || value > VANTOR_MESSAGE_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<int32_t> MessageNumberFromText(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
  MessageNumberDigits digits;
  if (*p == '+' || *p == '-') {
    if (*p == '-') digits.SetNegative();
    ++p;
  }
  for (; *p >= '0' && *p <= '9'; ++p) digits.Add(*p);
  return digits.Result();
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
