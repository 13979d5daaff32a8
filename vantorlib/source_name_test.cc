/*
 * Runs each name in a table through IsAcceptableSourceName twice, once for each meaning of the
 * backslash. A row holds both expected answers, which differ only for the name with a backslash in
 * it. Rows at 255 and 256 bytes fix the length limit from both sides, and "..." beside ".." shows
 * that only the exact dot names are refused.
 */
#include "vantorlib/source_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct Case {
  const char* what;
  std::string name;
  bool accepted_here;     // "\" is an ordinary byte
  bool accepted_windows;  // "\" separates registry keys
};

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

// Lets gtest print the description, not the raw bytes of the row.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class SourceNameTest : public testing::TestWithParam<Case> {};

TEST_P(SourceNameTest, AcceptsOrRefuses) {
  const Case& c = GetParam();
  EXPECT_EQ(vantorlib::IsAcceptableSourceName(c.name, false), c.accepted_here);
  EXPECT_EQ(vantorlib::IsAcceptableSourceName(c.name, true), c.accepted_windows);
}

INSTANTIATE_TEST_SUITE_P(Table, SourceNameTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           // gtest takes only letters, digits and "_" in a test name, so "dot dot"
                           // becomes "dot_dot". Names must also be unique: two descriptions may
                           // not differ in punctuation alone.
                           for (const char* p = info.param.what; *p; ++p)
                             name.push_back(isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                           return name;
                         });

}  // namespace
