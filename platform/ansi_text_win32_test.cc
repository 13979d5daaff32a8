#include "platform/ansi_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Case {
  const char* what;
  std::u16string text;
  std::string bytes;
};

// Code page 1252, Wine's for an English or C locale.
TEST(ToAnsiTest, CharactersTheCodePageLacksBecomeQuestionMarksNotLookAlikes) {
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page is " << GetACP();
  const Case cases[] = {
      {"in the code page", u"Caf\u00e9 \u20ac", "Caf\xe9 \x80"},
      {"infinity is no 8, A macron no A", u"Backup\u221e\u0100", "Backup??"},
      {"fullwidth solidus and reverse solidus are no separators", u"a\uff0fb\uff3cc", "a?b?c"},
      {"fullwidth quotation mark is no quote", u"\uff02x\uff02", "?x?"},
      {"a pair beyond the plane is one character, one mark", u"a\U0001F600b", "a?b"},
      {"two pairs side by side", u"\U0001F600\U0001F389", "??"},
      {"a pair, then a lone high half", std::u16string{0xD83D, 0xDE00, 0xD800, u'x'}, "??x"},
      {"a lone low half, then a pair", std::u16string{0xDC00, 0xD83D, 0xDE00}, "??"},
      {"NUL kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ToAnsi(c.text), c.bytes) << c.what;
}

// Code page 1252 again: UTF-8 in, the code page out, as ToAnsi gives it.
TEST(AnsiFromUtf8Test, ConvertsOnceOrRefusesWhatIsNoUtf8) {
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page is " << GetACP();
  const struct {
    const char* what;
    std::string utf8;
    std::optional<std::string> ansi;
  } cases[] = {
      {"empty", "", ""},
      {"ASCII", "Backup", "Backup"},
      {"in the code page", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 \x80"},
      {"infinity is no 8", "\xE2\x88\x9E", "?"},
      {"beyond the plane: one mark",
       "a\xF0\x9F\x98\x80"
       "b",
       "a?b"},
      {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"code page 1252 is no UTF-8", "Caf\xE9", std::nullopt},
      {"cut short at the end", "Caf\xC3", std::nullopt},
      {"a lone continuation byte", "a\x80", std::nullopt},
      {"an overlong slash", "\xC0\xAF", std::nullopt},
      {"an encoded surrogate", "\xED\xA0\x80", std::nullopt},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::AnsiFromUtf8(c.utf8), c.ansi) << c.what;
}

TEST(FromAnsiTest, ReadsTheCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page is " << GetACP();
  EXPECT_EQ(platform::FromAnsi("Caf\xe9 \x80"), u"Caf\u00e9 \u20ac");
  EXPECT_EQ(platform::FromAnsi(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
  // Empty text must return before MultiByteToWideChar is called, since that function fails on a
  // length of zero.
  EXPECT_EQ(platform::FromAnsi(""), u"");
}

}  // namespace
