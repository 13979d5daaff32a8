// The core's rule for what a person sees as one character against Qt's
// QTextBoundaryFinder, the reference on Linux: for the cases of the table,
// and for every code point Qt knows in the places where the rules differ.
#include <gtest/gtest.h>

#include <QChar>
#include <QString>
#include <QTextBoundaryFinder>
#include <string>
#include <vector>

#include "tests/harness/case_name.h"
#include "tools/journal/core/grapheme.h"
#include "tools/journal/core/tests/grapheme_cases.h"

namespace {

using journal_test::GraphemeCase;

QString Q(std::u16string_view text) {
  return QStringView(text.data(), qsizetype(text.size())).toString();
}

// Where each character ends, by Qt.
std::vector<size_t> QtEnds(const QString& text) {
  std::vector<size_t> ends;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  while (finder.toNextBoundary() > 0) ends.push_back(size_t(finder.position()));
  return ends;
}

// Where each character ends, by the core.
std::vector<size_t> CoreEnds(std::u16string_view text) {
  std::vector<size_t> ends;
  for (size_t at = 0; at < text.size();) ends.push_back(at += journal::ClusterUnitsAt(text, at));
  return ends;
}

class GraphemeQtTest : public testing::TestWithParam<GraphemeCase> {};

TEST_P(GraphemeQtTest, QtSeesTheSameCharacters) {
  const GraphemeCase& c = GetParam();
  const std::u16string text = journal_test::Joined(c.characters);
  std::vector<size_t> expected;
  size_t at = 0;
  for (const std::u16string& character : c.characters) expected.push_back(at += character.size());
  EXPECT_EQ(CoreEnds(text), expected);
  if (c.qt_differs) GTEST_SKIP() << c.qt_differs;
  EXPECT_EQ(QtEnds(Q(text)), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GraphemeQtTest, testing::ValuesIn(journal_test::GraphemeCases()),
                         harness::CaseName<GraphemeCase>);

std::string Diff(const std::vector<size_t>& qt, const std::vector<size_t>& core, size_t start) {
  std::string told = " (Qt ends at";
  for (size_t e : qt) told += " " + std::to_string(e - start);
  told += "; the core at";
  for (size_t e : core) told += " " + std::to_string(e - start);
  return told + ")";
}

void Append(std::u16string& text, char32_t c) {
  if (c >= 0x10000) {
    text += char16_t(0xD800 + ((c - 0x10000) >> 10));
    text += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    text += char16_t(c);
  }
}

// Scripts whose characters Qt parts by rules of its own for each script
// (its syllables for Indic scripts, libthai's for Thai), not by Unicode's:
// there the core keeps to Unicode, whose own test it passes, and both
// windows still agree.  Qt 6.4 also parts U+111E1..U+111F4 (Sinhala) in
// the middle of their surrogate pairs.  Where Unicode joins consonants by a
// virama, Qt agrees: that is compared below.
bool QtTailors(char32_t c) {
  switch (QChar::script(c)) {
    case QChar::Script_Devanagari:
    case QChar::Script_Bengali:
    case QChar::Script_Gurmukhi:
    case QChar::Script_Gujarati:
    case QChar::Script_Oriya:
    case QChar::Script_Tamil:
    case QChar::Script_Telugu:
    case QChar::Script_Kannada:
    case QChar::Script_Malayalam:
    case QChar::Script_Sinhala:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Tibetan:
    case QChar::Script_Myanmar:
    case QChar::Script_Khmer: return true;
    default: return false;
  }
}

// Every code point that Qt's Unicode data assigns, put where each rule
// would join it to its neighbour: each in one text, after `before` and
// ahead of `after`, the texts parted by line feeds, where both break.
TEST(GraphemeQtTest, EveryCodePointJoinsAsInQt) {
  struct Context {
    const char* what;
    std::u16string before, after;
  } contexts[] = {
      {"between letters", u"a", u"a"},
      {"twice", u"", u""},  // the code point is repeated below
      {"before a combining mark", u"", u"\u0301"},
      {"before ZWJ and an emoji", u"", u"\u200D\U0001F466"},
      {"after an emoji and ZWJ", u"\U0001F466\u200D", u""},
      {"after a pictograph, a mark and ZWJ", u"\u2764\uFE0F\u200D", u""},
      {"after a regional indicator", u"\U0001F1E6", u""},
      {"after a leading jamo", u"\u1100", u""},
      {"before a vowel jamo", u"", u"\u1161"},
      {"before a trailing jamo", u"", u"\u11A8"},
      {"before a spacing mark", u"", u"\u1B04"},
      {"after a prepended sign", u"\u0600", u""},
      {"after CR", u"\r", u""},
  };
  int checked = 0;
  for (const Context& context : contexts) {
    SCOPED_TRACE(context.what);
    std::u16string text;
    std::vector<char32_t> at_line;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;  // no character of their own
      if (c == u'\n') continue;
      if (QChar::unicodeVersion(c) == QChar::Unicode_Unassigned || QtTailors(c)) continue;
      text += context.before;
      Append(text, c);
      if (std::string_view(context.what) == "twice") Append(text, c);
      text += context.after;
      text += u'\n';
      at_line.push_back(c);
    }
    const std::vector<size_t> qt = QtEnds(Q(text)), core = CoreEnds(text);
    // Told by line, so that a difference names its code point.
    size_t qi = 0, ci = 0, line = 0, start = 0;
    int differences = 0;
    for (size_t end = text.find(u'\n'); end != std::u16string::npos;
         start = end + 1, end = text.find(u'\n', start), ++line) {
      std::vector<size_t> q, k;
      for (; qi < qt.size() && qt[qi] <= end; ++qi) q.push_back(qt[qi]);
      for (; ci < core.size() && core[ci] <= end; ++ci) k.push_back(core[ci]);
      if (q != k && ++differences <= 10)
        ADD_FAILURE() << "U+" << std::hex << uint32_t(at_line[line]) << ": Qt and the core differ"
                      << Diff(q, k, start);
      ++checked;
    }
    EXPECT_EQ(differences, 0);
  }
  EXPECT_GT(checked, 100000);
}

// Letters newer than the tables of Qt 6.4's Indic syllables, which it
// takes for no consonant (as it takes Telugu's nukta, of Unicode 14, for
// no mark).
bool QtTakesForNoConsonant(char16_t c) {
  return (c >= 0x0978 && c <= 0x097A) || c == 0x0AF9 || c == 0x0C34 ||
         (c >= 0x0C58 && c <= 0x0C5A) || c == 0x0D29 || c == 0x0D3A;
}

// In the six scripts whose consonants Unicode joins by a virama, every
// consonant after every consonant of its script and the script's virama,
// as such, with a nukta before the virama, and with ZWJ after it: Qt
// parts these by its own syllables, and agrees with Unicode's conjuncts.

TEST(GraphemeQtTest, EveryConjunctJoinsAsInQt) {
  using journal::grapheme_internal::Conjunct;
  using journal::grapheme_internal::ConjunctOf;
  struct Script {
    QChar::Script script;
    char16_t virama, nukta;
  } scripts[] = {
      {QChar::Script_Devanagari, 0x094D, 0x093C}, {QChar::Script_Bengali, 0x09CD, 0x09BC},
      {QChar::Script_Gujarati, 0x0ACD, 0x0ABC},   {QChar::Script_Oriya, 0x0B4D, 0x0B3C},
      {QChar::Script_Telugu, 0x0C4D, 0},          {QChar::Script_Malayalam, 0x0D4D, 0},
  };
  int checked = 0, differences = 0;
  for (const Script& script : scripts) {
    std::vector<char16_t> consonants;
    for (char16_t c = 0x0900; c < 0x0D80; ++c)
      if (QChar::script(c) == script.script && ConjunctOf(c) == Conjunct::kConsonant &&
          !QtTakesForNoConsonant(c))
        consonants.push_back(c);
    ASSERT_GT(consonants.size(), 20u) << int(script.virama);
    std::vector<std::u16string> joins = {{script.virama}, {script.virama, u'\u200D'}};
    if (script.nukta) joins.push_back({script.nukta, script.virama});
    for (const std::u16string& join : joins) {
      for (char16_t first : consonants) {
        for (char16_t second : consonants) {
          const std::u16string text = first + join + second;
          if (QtEnds(Q(text)) != CoreEnds(text) && ++differences <= 10)
            ADD_FAILURE() << "U+" << std::hex << uint32_t(first) << " U+" << uint32_t(join[0])
                          << " U+" << uint32_t(second) << ": Qt and the core differ"
                          << Diff(QtEnds(Q(text)), CoreEnds(text), 0);
          ++checked;
        }
      }
    }
  }
  EXPECT_EQ(differences, 0);
  EXPECT_GT(checked, 10000);
}

}  // namespace
