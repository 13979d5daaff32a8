/*
 * Checks where the core ends one character and begins the next, against a shared table of cases
 * and against Unicode's own break test. Both sides become lists of end positions in UTF-16 units:
 * one Ends walks a whole text with ClusterUnitsAt, the other adds up the sizes of characters given
 * apart, so a wrong break shows as a differing position. The table's cases also drive ClusterCount
 * and FirstClusterUnits.
 */
#include "tools/journal/core/grapheme.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/case_name.h"
#include "tools/journal/core/tests/grapheme_cases.h"

namespace {

using journal_test::GraphemeCase;
using journal_test::Joined;

// Where each character of `text` ends, by the core's rule.
std::vector<size_t> Ends(std::u16string_view text) {
  std::vector<size_t> ends;
  for (size_t at = 0; at < text.size();) {
    const size_t units = journal::ClusterUnitsAt(text, at);
    // ClusterUnitsAt answers 0 only at or past the end; inside the text a 0 would make this loop
    // run for ever, so it ends with a list too short to match.
    if (units == 0) break;
    at += units;
    ends.push_back(at);
  }
  return ends;
}

std::vector<size_t> Ends(const std::vector<std::u16string>& characters) {
  // A running sum: characters of 2 and 1 units end at 2 and 3.
  std::vector<size_t> ends;
  size_t at = 0;
  for (const std::u16string& c : characters) ends.push_back(at += c.size());
  return ends;
}

std::string Hex(std::u16string_view text) {
  std::string hex;
  for (char16_t c : text) {
    char unit[8];
    std::snprintf(unit, sizeof unit, "%04X ", unsigned(c));
    hex += unit;
  }
  return hex;
}

class GraphemeCaseTest : public testing::TestWithParam<GraphemeCase> {};

TEST_P(GraphemeCaseTest, CharactersAsAPersonSeesThem) {
  const GraphemeCase& c = GetParam();
  const std::u16string text = Joined(c.characters);
  EXPECT_EQ(Ends(text), Ends(c.characters)) << Hex(text);
  // Holds while no case has a character of more than 31 units, since a longer one counts for more
  // than one.
  EXPECT_EQ(journal::ClusterCount(text), c.characters.size());
  // The first n characters are the first n whole ones.
  for (size_t n = 0; n <= c.characters.size() + 1; ++n) {
    // `n` starts at 0, which must take nothing, and ends one past the count, which must take the
    // whole text and no more.
    size_t count = 0;
    const size_t units = journal::FirstClusterUnits(text, n, &count);
    const size_t whole = std::min(n, c.characters.size());
    EXPECT_EQ(count, whole);
    EXPECT_EQ(units, whole == 0 ? 0 : Ends(c.characters)[whole - 1]) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GraphemeCaseTest, testing::ValuesIn(journal_test::GraphemeCases()),
                         harness::CaseName<GraphemeCase>);

TEST(GraphemeTest, EmptyTextAndTheEnd) {
  EXPECT_EQ(journal::ClusterCount(u""), 0u);
  EXPECT_EQ(journal::ClusterUnitsAt(u"ab", 2), 0u);
  // A surrogate without its partner is one character, never joined.
  EXPECT_EQ(journal::ClusterCount(u"\xD83D"
                                  u"a\xDE00"),
            3u);
}

// Unicode's own test of its rules, as Debian's unicode-data installs it:
// every line a text, ÷ where a character ends and × where it goes on.
TEST(GraphemeTest, UnicodesOwnBreakTestPasses) {
  const char* path = "/usr/share/unicode/auxiliary/GraphemeBreakTest.txt";
  std::ifstream file(path);
  if (!file) GTEST_SKIP() << path << " is missing (Debian package unicode-data)";
  std::string line;
  int lines = 0;
  while (std::getline(file, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream in(line);
    std::u16string text;
    std::vector<size_t> ends;
    std::string token;
    bool any = false;
    while (in >> token) {
      // The mark before the first code point ends nothing, so it is passed over while `text` is
      // empty. "÷ 0061 × 0301 ÷ 0062 ÷" gives the ends 2 and 3.
      if (token == "\xC3\xB7") {  // ÷
        if (!text.empty()) ends.push_back(text.size());
      } else if (token != "\xC3\x97") {  // ×
        const char32_t c = char32_t(std::stoul(token, nullptr, 16));
        if (c >= 0x10000) {
          text += char16_t(0xD800 + ((c - 0x10000) >> 10));
          text += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
          text += char16_t(c);
        }
        any = true;
      }
    }
    if (!any) continue;
    ++lines;
    EXPECT_EQ(Ends(text), ends) << line;
  }
  // Without this a file that yields no texts would pass with nothing checked.
  EXPECT_GT(lines, 500);
}

}  // namespace
