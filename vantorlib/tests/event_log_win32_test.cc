// Writing to the event log: what it takes, and what is refused before it
// could reach the log shortened or out of range.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "contract/vantorlib.h"
#include "vantorlib/tests/support/dll_test.h"

namespace dll_test {
namespace {

TEST_F(DllTest, WriteReportsToTheEventLog) {
  SourceKey source;
  ASSERT_EQ(Create(source.name()), 0);
  for (int32_t type : {VANTOR_TYPE_ERROR, VANTOR_TYPE_WARNING, VANTOR_TYPE_INFORMATION}) {
    for (int32_t number = VANTOR_MESSAGE_MIN; number <= VANTOR_MESSAGE_MAX; ++number)
      EXPECT_EQ(Write(source.name(), number, type, "Disk nearly full"), 0) << number << type;
  }
  // The event log takes records of a source never registered as well.
  EXPECT_EQ(Write("VantorLib Never Registered", 1, VANTOR_TYPE_ERROR, "text"), 0);
}

TEST_F(DllTest, WriteRefusesNumbersAndTypesOutOfRange) {
  const std::pair<int32_t, int32_t> refused[] = {{0, 2}, {6, 2}, {-1, 2}, {1, 0},
                                                 {1, 3}, {1, 8}, {1, 16}, {1, -1}};
  for (auto [number, type] : refused)
    EXPECT_EQ(Write("Backup", number, type, "text"), 87) << number << " " << type;
}

// The event log takes at most 31839 characters in one insertion string.
TEST_F(DllTest, WriteRefusesTextsLongerThanTheEventLogTakes) {
  SourceKey source;
  ASSERT_EQ(Create(source.name()), 0);
  EXPECT_EQ(Write(source.name(), 1, VANTOR_TYPE_WARNING, std::string(31839, 'x')), 0);
  EXPECT_EQ(Write(source.name(), 1, VANTOR_TYPE_WARNING, std::string(31840, 'x')), 87);
  EXPECT_EQ(Write(source.name(), 1, VANTOR_TYPE_WARNING, std::string(65536, 'x')), 87);
}

// A text that is not whole in the code page would reach the event log
// shortened (the system's conversion drops half a character at the end):
// it is refused as such a name is.
TEST_F(DllTest, DoubleByteTextNotWholeIsRefused) {
  if (GetACP() != 932) GTEST_SKIP() << "ANSI code page is " << GetACP();
  SourceKey source;
  ASSERT_EQ(Create(source.name()), 0);
  struct Case {
    const char* what;
    std::string source, text;
    int32_t status;
  } cases[] = {
      {"whole: a, b, hiragana a", source.name(), "ab\x82\xa0", 0},
      {"ends in a lead byte", source.name(), "ab\x82", 87},
      {"only a lead byte", source.name(), "\x82", 87},
      {"a lead byte before a blank", source.name(), "\x82 x", 87},
      {"a lead byte before a control character", source.name(), "ab\x82\x01", 87},
      // The event log would file it under the name cut before that byte.
      {"a name ending in a lead byte", source.name() + "\x82", "x", 87},
      {"a name with a lead byte before a control character", source.name() + "\x82\x01", "x", 87},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Write(c.source, 1, VANTOR_TYPE_WARNING, c.text), c.status) << c.what;
}

}  // namespace
}  // namespace dll_test
