/*
 * Runs ParseSetting over texts that lead to each of its outcomes: the number as written, the
 * fallback, or the largest value allowed.
 */
#include "vantorlib/file/rotation_settings.h"

#include <gtest/gtest.h>

namespace {

using vantorlib::ParseSetting;

struct Case {
  const char* text;
  uint64_t expected;
};

TEST(ParseSettingTest, ValuesFallbacksAndCaps) {
  // The two differ, so a result shows whether a text was refused or held to the limit.
  constexpr uint64_t kFallback = 77, kLargest = 1000;
  const Case cases[] = {
      {nullptr, kFallback},
      {"", kFallback},
      {"0", kFallback},
      {"000", kFallback},
      {"-5", kFallback},
      {"+5", kFallback},
      {" 5", kFallback},
      {"5 ", kFallback},
      {"5k", kFallback},
      {"abc", kFallback},
      {"0x10", kFallback},
      {"1.5", kFallback},
      {"1", 1},
      {"007", 7},
      {"999", 999},
      {"1000", 1000},
      {"1001", kLargest},
      {"99999999999999999999999999", kLargest},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseSetting(c.text, kFallback, kLargest), c.expected) << (c.text ? c.text : "unset");
}

TEST(ParseSettingTest, LargestValueOfItsTypeNeverWrapsAround) {
  EXPECT_EQ(ParseSetting("9223372036854775807", 1, INT64_MAX), uint64_t{INT64_MAX});
  EXPECT_EQ(ParseSetting("9223372036854775808", 1, INT64_MAX), uint64_t{INT64_MAX});
  // The text is one more than uint64_t can hold; the check before the last digit sees
  // 1844674407370955161 above 1844674407370955160 and caps the value before it can wrap.
  EXPECT_EQ(ParseSetting("18446744073709551616", 1, UINT64_MAX), UINT64_MAX);
}

// A limit below 10: a single digit larger than it is held to it too.
TEST(ParseSettingTest, ASmallLimitHoldsEveryDigit) {
  // With a limit of 3, "39" reads 3, then meets a 9 above the limit and stays at 3; "0" gives the
  // fallback, 2.
  const Case cases[] = {{"1", 1}, {"3", 3}, {"4", 3}, {"9", 3}, {"39", 3}, {"0", 2}, {"03", 3}};
  for (const Case& c : cases) EXPECT_EQ(ParseSetting(c.text, 2, 3), c.expected) << c.text;
  EXPECT_EQ(ParseSetting("5", 1, 1), 1u);
  EXPECT_EQ(ParseSetting("9", 9, 9), 9u);
}

}  // namespace
