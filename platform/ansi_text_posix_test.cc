#include "platform/ansi_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

struct Case {
  const char* what;
  std::u16string text;
  std::string bytes;
};

// In a UTF-8 locale, as the window runs on a usual Linux desktop.
TEST(ToAnsiTest, EveryCharacterKeepsItsPlaceInUtf8) {
  ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
  const Case cases[] = {
      {"plain", u"Backup", "Backup"},
      {"two- and three-byte", u"Caf\u00e9 \u20ac", "Caf\xc3\xa9 \xe2\x82\xac"},
      {"a pair is one character", u"a\U0001F600b",
       "a\xf0\x9f\x98\x80"
       "b"},
      {"NUL kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {"lone high half before a letter", std::u16string{u'x', 0xD800, u'A', u'B'}, "x?AB"},
      {"lone low half", std::u16string{0xDC00, u'C'}, "?C"},
      {"high half at the end", std::u16string{u'C', 0xD800}, "C?"},
      {"two high halves, then a pair", std::u16string{0xD800, 0xD83D, 0xDE00}, "?\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ToAnsi(c.text), c.bytes) << c.what;
}

// In the C locale every character beyond ASCII is one '?'.
TEST(ToAnsiTest, CharactersTheLocaleLacksBecomeOneQuestionMarkEach) {
  ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
  EXPECT_EQ(platform::ToAnsi(u"a\u00e9\U0001F600b"), "a??b");
  EXPECT_EQ(platform::ToAnsi(std::u16string{0xD800, u'A'}), "?A");
}

// The way back, for showing what went to the library.
TEST(FromAnsiTest, ReadsTheLocalesEncodingAndMarksWhatIsNoCharacter) {
  ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
  const Case cases[] = {
      {"two- and three-byte", u"Caf\u00e9 \u20ac", "Caf\xc3\xa9 \xe2\x82\xac"},
      {"four bytes give a pair", u"a\U0001F600b",
       "a\xf0\x9f\x98\x80"
       "b"},
      {"a pair at the very end", u"\U0001F680\U0001F680", "\xf0\x9f\x9a\x80\xf0\x9f\x9a\x80"},
      {"NUL kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {"a byte that begins nothing", u"a?b",
       "a\xff"
       "b"},
      {"cut in the middle of a character", u"Caf?", "Caf\xc3"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::FromAnsi(c.bytes), c.text) << c.what;
}

// What a caller that must not take a stand-in character as a name is told.
TEST(FromAnsiTest, TellsWhetherEveryByteWasText) {
  ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
  const struct {
    std::string bytes;
    bool all_text;
  } cases[] = {{"", true},
               {"Caf\xc3\xa9", true},
               {"a\xff"
                "b",
                false},
               {"Caf\xc3", false}};
  for (const auto& c : cases) {
    bool all_text = !c.all_text;
    platform::FromAnsi(c.bytes, &all_text);
    EXPECT_EQ(all_text, c.all_text) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
