/*
 * Tests IsAcceptableSourceName with two tables. The first reads names byte by byte and checks each
 * under both backslash rules; the second passes a lead-byte predicate and keeps the backslash as a
 * separator. Each row becomes a test of its own, labelled by its description.
 */
#include "vantorlib/common/source_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "tests/harness/case_name.h"

namespace {

struct Case {
  const char* what;
  // A std::string, so that rows can build names of an exact length, such as the 255 and 256 bytes
  // on either side of the limit.
  std::string name;
  bool accepted_here;     // "\" is an ordinary byte
  bool accepted_windows;  // "\" separates registry keys
};

// Only the backslash row has two different answers. Bytes from 0x80 up pass here, since no
// predicate is given and no encoding is checked.
const Case kCases[] = {
    {"plain", "Backup", true, true},
    {"one byte", "B", true, true},
    {"255 bytes", std::string(255, 'x'), true, true},
    {"256 bytes", std::string(256, 'x'), false, false},
    {"empty", "", false, false},
    {"dot", ".", false, false},
    {"dot dot", "..", false, false},
    {"three dots are a name", "...", true, true},
    {"dots inside", "a..b", true, true},
    {"blanks", "My App 2", true, true},
    {"slash", "a/b", false, false},
    {"climbing out", "../x", false, false},
    {"leading slash", "/etc", false, false},
    {"backslash", "a\\b", true, false},
    {"line feed", "a\nb", false, false},
    {"tab", "a\tb", false, false},
    {"escape", "a\x1b[2Jb", false, false},
    {"delete", "a\x7f", false, false},
    {"ANSI letter", "Caf\xe9", true, true},
    {"UTF-8 letter", "Caf\xc3\xa9", true, true},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case;
// without it a failure would not show the row by its description.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class SourceNameTest : public testing::TestWithParam<Case> {};

TEST_P(SourceNameTest, AcceptsOrRefuses) {
  const Case& c = GetParam();
  EXPECT_EQ(vantorlib::IsAcceptableSourceName(c.name, false), c.accepted_here);
  EXPECT_EQ(vantorlib::IsAcceptableSourceName(c.name, true), c.accepted_windows);
}

INSTANTIATE_TEST_SUITE_P(Table, SourceNameTest, testing::ValuesIn(kCases),
                         harness::DescriptionName<Case>);

// Read in a double-byte code page: the lead bytes of code page 932.
bool IsShiftJisLeadByte(unsigned char byte) {
  // 0xA0 to 0xDF lies between the two ranges, so 0xB1 is read as a character of one byte.
  return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}

// Repeating a two-byte unit 127 times gives 254 bytes, and the "x" added in the table makes 255,
// the longest accepted name.
std::string Repeated(std::string_view unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

struct DoubleByteCase {
  const char* what;
  std::string name;
  bool accepted;  // with "\" separating components
};

// In the row for a real backslash the bytes are 0x95 0x5C 0x5C 0x78: the first 0x5C belongs to the
// character before it, the second stands alone and is refused.
const DoubleByteCase kDoubleByteCases[] = {
    {"second byte 0x5C is no backslash", "\x95\x5c\x8e\xa6\x83\x65\x83\x58\x83\x67", true},
    {"second byte 0x2F is no slash", "\x81\x2fName", true},
    {"a real backslash after a whole character", "\x95\x5c\\x", false},
    {"a real slash after a whole character", "\x95\x5c/x", false},
    {"ends in the middle of a character", "Name\x95", false},
    {"second byte a control character", "\x95\x0aName", false},
    {"single-byte katakana are single bytes", "\xb1\xb2\xb3", true},
    {"255 bytes ending in 0x5C seconds", Repeated("\x95\x5c", 127) + "x", true},
    {"256 bytes of double-byte characters", Repeated("\x95\x5c", 128), false},
};

void PrintTo(const DoubleByteCase& c, std::ostream* os) { *os << c.what; }

class DoubleByteSourceNameTest : public testing::TestWithParam<DoubleByteCase> {};

TEST_P(DoubleByteSourceNameTest, ReadsCharactersNotBytes) {
  const DoubleByteCase& c = GetParam();
  // The backslash must count as a separator here, or the rows with 0x5C as a second byte would
  // pass even without the predicate.
  EXPECT_EQ(vantorlib::IsAcceptableSourceName(c.name, true, IsShiftJisLeadByte), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(Table, DoubleByteSourceNameTest, testing::ValuesIn(kDoubleByteCases),
                         harness::DescriptionName<DoubleByteCase>);

}  // namespace
