#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/harness/case_name.h"

namespace {

using Words = std::vector<std::string>;

// Lead bytes of code page 932 (Shift JIS).
bool IsShiftJisLead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

struct SplitCase {
  const char* what;
  std::string line;
  Words words;  // program name first
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.what; }

class SplitCommandLineTest : public testing::TestWithParam<SplitCase> {};

// Every case is ASCII, the same characters in both forms of the line.
std::u16string Widened(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

TEST_P(SplitCommandLineTest, SplitsIntoProgramAndArguments) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(platform::SplitCommandLine(c.line), c.words) << c.what;
}

TEST_P(SplitCommandLineTest, SplitsTheUtf16LineAlike) {
  const SplitCase& c = GetParam();
  std::vector<std::u16string> words;
  for (const std::string& w : c.words) words.push_back(Widened(w));
  EXPECT_EQ(platform::SplitCommandLine(Widened(c.line)), words) << c.what;
}

const SplitCase kSplitCases[] = {
    {"empty line", "", {""}},
    {"program only", "PostRecord", {"PostRecord"}},
    {"unquoted program ends at a tab", "Post\tA", {"Post", "A"}},
    {"quoted program keeps blanks",
     "\"C:\\Program Files\\P.exe\" A",
     {"C:\\Program Files\\P.exe", "A"}},
    {"backslash before a quote in the program name is ordinary",
     "\"C:\\dir\\\" A",
     {"C:\\dir\\", "A"}},
    {"unterminated quoted program", "\"C:\\a b", {"C:\\a b"}},
    {"quoted program runs into the first argument", "\"P\"A B", {"P", "A", "B"}},
    {"runs of blanks and tabs separate", "P  a \t b\t\tc", {"P", "a", "b", "c"}},
    {"leading and trailing blanks give no argument", "P \t a \t ", {"P", "a"}},
    {"quoted stretch keeps blanks", "P \"Disk nearly full\"", {"P", "Disk nearly full"}},
    {"stretch inside a word joins", "P ab\"c d\"ef", {"P", "abc def"}},
    {"lone backslashes are ordinary", "P a\\b\\\\c\\", {"P", "a\\b\\\\c\\"}},
    {"odd backslash makes the quote literal", "P a\\\"b", {"P", "a\"b"}},
    {"literal quote does not open a stretch", "P \\\"a b", {"P", "\"a", "b"}},
    {"even backslashes halve and the quote opens", "P a\\\\\"b c\"", {"P", "a\\b c"}},
    {"three backslashes: one kept, quote literal", "P a\\\\\\\"b", {"P", "a\\\"b"}},
    {"backslash-quote inside a stretch stays inside", "P \"a\\\" b\"", {"P", "a\" b"}},
    {"two quotes inside a stretch give one and close it", "P \"a\"\"b c\"", {"P", "a\"b", "c"}},
    {"line ending inside a stretch ends the argument", "P \"a b", {"P", "a b"}},
    {"empty pair alone is an empty argument", "P \"\"", {"P", ""}},
    {"empty pair between others", "P a \"\" b", {"P", "a", "", "b"}},
    {"no wildcard expansion", "P * ?.txt", {"P", "*", "?.txt"}},
};

INSTANTIATE_TEST_SUITE_P(Rules, SplitCommandLineTest, testing::ValuesIn(kSplitCases),
                         harness::DescriptionName<SplitCase>);

TEST(SplitCommandLineDoubleByte, TrailByteIsNeverABackslash) {
  // 0x95 0x5C is one character in code page 932; its second byte must not
  // turn the following quote into a literal one.
  std::string line = "P \"\x95\x5C\" x";
  EXPECT_EQ(platform::SplitCommandLine(line, IsShiftJisLead), (Words{"P", "\x95\x5C", "x"}));
  // Read byte by byte, the same line escapes the quote instead, and the
  // stretch runs on to the end.
  EXPECT_EQ(platform::SplitCommandLine(line), (Words{"P", "\x95\" x"}));
}

TEST(SplitCommandLineDoubleByte, LeadByteAtTheEndIsKept) {
  EXPECT_EQ(platform::SplitCommandLine("P a\x95", IsShiftJisLead), (Words{"P", "a\x95"}));
}

TEST(SplitCommandLineDoubleByte, TrailByteInProgramNameIsKept) {
  EXPECT_EQ(platform::SplitCommandLine("\"\x95\x5C\\P\" a", IsShiftJisLead),
            (Words{"\x95\x5C\\P", "a"}));
}

// In UTF-16 only the real quote and backslash count: look-alikes, and a
// character whose code-page-932 form ends in 0x5C, are ordinary characters.
TEST(SplitCommandLineUtf16, OnlyTheRealQuoteAndBackslashCount) {
  using WideWords = std::vector<std::u16string>;
  EXPECT_EQ(platform::SplitCommandLine(u"P \"Evil\uff02 1 S \uff02Injected\uff3c\" 3 I msg"),
            (WideWords{u"P", u"Evil\uff02 1 S \uff02Injected\uff3c", u"3", u"I", u"msg"}));
  EXPECT_EQ(platform::SplitCommandLine(u"P \"\u8868\" x"), (WideWords{u"P", u"\u8868", u"x"}));
  EXPECT_EQ(platform::SplitCommandLine(u"P a\U0001F600\"b c\""),
            (WideWords{u"P", u"a\U0001F600b c"}));
}

}  // namespace
