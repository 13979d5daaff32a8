// The message-number conversion against a plain model of the atoi rule:
// white space, one sign, the longest run of digits, the rest ignored; the
// value judged whole, however many digits, and accepted from 1 to 5.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "tools/common/record_values.h"

namespace {

// The model: the value with saturating arithmetic, which can only ever
// push a value out of the range, never into it.
std::optional<int32_t> Model(const std::string& text) {
  size_t i = 0;
  auto at = [&](size_t k) { return k < text.size() ? text[k] : '\0'; };
  while (at(i) == ' ' || at(i) == '\t' || at(i) == '\n' || at(i) == '\v' || at(i) == '\f' ||
         at(i) == '\r')
    ++i;
  bool negative = false;
  if (at(i) == '+' || at(i) == '-') negative = at(i++) == '-';
  uint64_t value = 0;
  constexpr uint64_t kCap = 1000000000000ull;
  for (; at(i) >= '0' && at(i) <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(at(i) - '0');
    if (value > kCap) value = kCap;
  }
  if (negative || value < 1 || value > 5) return std::nullopt;
  return static_cast<int32_t>(value);
}

// The C library's own conversion, as a check on the model: strtoll
// saturates at its limits, which lie outside the range too.
std::optional<int32_t> Library(const std::string& text) {
  errno = 0;
  long long value = strtoll(text.c_str(), nullptr, 10);
  if (value < 1 || value > 5) return std::nullopt;
  return static_cast<int32_t>(value);
}

[[noreturn]] void Fail(const char* what, const std::string& text, std::optional<int32_t> got,
                       std::optional<int32_t> wanted) {
  fprintf(stderr, "message number fuzz: %s\ntext:", what);
  for (unsigned char c : text) fprintf(stderr, " %02x", c);
  fprintf(stderr, "\ngot %s%d, wanted %s%d\n", got ? "" : "nothing ", got.value_or(0),
          wanted ? "" : "nothing ", wanted.value_or(0));
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The argument as a C string: the command line never holds a NUL.
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();
  std::optional<int32_t> wanted = Model(text);
  std::optional<int32_t> library = Library(text);
  if (library != wanted) Fail("the model disagrees with strtoll", text, library, wanted);
  std::optional<int32_t> got = record_values::MessageNumberFromText(text.c_str());
  if (got != wanted) Fail("wrong message number", text, got, wanted);
  return 0;
}
