/*
 * Checks the two conversions through tables of text and expected values. The number cases cover
 * the grammar, the limits of the range and lengths that no integer type could hold; the letter
 * cases cover both cases of each accepted letter and every byte above 127.
 */
#include "tools/common/record_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using record_values::EventTypeFromLetter;
using record_values::MessageNumberFromText;

// The large values are chosen for what wrapping would make of them: 4294967297 is 2 to the 32nd
// plus 1 and would become 1, a valid number. The 400 zeros before a 4 show that length alone
// refuses nothing.
TEST(MessageNumberFromTextTest, ReadsLikeAtoiAndKeepsOneToFive) {
  struct Case {
    std::string text;
    std::optional<int32_t> number;
  } cases[] = {
      {"1", 1},
      {"5", 5},
      {"3", 3},
      {"0", std::nullopt},
      {"6", std::nullopt},
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"three", std::nullopt},
      {"x3", std::nullopt},
      {" 3", 3},
      {"\t\n\v\f\r 3", 3},
      {"+3", 3},
      {"03", 3},
      {"0003", 3},
      {"3x", 3},
      {"3.9", 3},
      {"3 4", 3},
      {"- 3", std::nullopt},
      {"+ 3", std::nullopt},
      {"+-3", std::nullopt},
      {"0x3", std::nullopt},
      {"-0", std::nullopt},
      // Values that a 32-bit conversion would wrap into the range.
      {"4294967297", std::nullopt},
      {"4294967299", std::nullopt},
      {"-4294967295", std::nullopt},
      {"18446744073709551617", std::nullopt},
      {std::string(400, '9'), std::nullopt},
      {std::string(400, '0') + "4", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageNumberFromText(c.text.c_str()), c.number) << '"' << c.text << '"';
  }
}

TEST(EventTypeFromLetterTest, FoldsOnlyAToZ) {
  EXPECT_EQ(EventTypeFromLetter('I'), 4);
  EXPECT_EQ(EventTypeFromLetter('i'), 4);
  EXPECT_EQ(EventTypeFromLetter('S'), 1);
  EXPECT_EQ(EventTypeFromLetter('s'), 1);
  EXPECT_EQ(EventTypeFromLetter('W'), 2);
  EXPECT_EQ(EventTypeFromLetter('w'), 2);
  for (char refused : {'E', 'e', 'x', '4', ' ', '\0', '\t'}) {
    // Printed as a number, since the null and the tab would be unreadable in a failure message.
    EXPECT_EQ(EventTypeFromLetter(refused), std::nullopt) << int(refused);
  }
  // Bytes above 127 never fold, whatever the code page; 0xC9 is an upper
  // case letter in some and 0x69 + 0x80 must not become 'I'.
  for (int byte = 128; byte < 256; ++byte) {
    EXPECT_EQ(EventTypeFromLetter(static_cast<char>(byte)), std::nullopt) << byte;
  }
}

}  // namespace
