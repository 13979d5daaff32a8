// Texts and the characters a person sees in them, one UTF-16 string per
// character: for the core's own rule, for Qt's QTextBoundaryFinder, which
// must agree with it, and for both windows' cuts.
#ifndef VANTOR_TOOLS_JOURNAL_CORE_TESTS_GRAPHEME_CASES_H_
#define VANTOR_TOOLS_JOURNAL_CORE_TESTS_GRAPHEME_CASES_H_

#include <ostream>
#include <string>
#include <vector>

namespace journal_test {

// Holds test data in which input and expected answer are one value: a row gives its text already
// split into characters. Joined() puts the pieces back together as the text to split, and the
// running sum of the piece lengths gives the places where a splitter has to break. The named
// strings are samples of several code points that make one character, kept apart so that rows can
// combine them with neighbours. Lengths and offsets count UTF-16 units, not code points.
inline const std::u16string kFlag = u"\U0001F1EB\U0001F1F7";  // France
// Three emoji of two units each and two joiners: 8 units, with the only break after the last.
inline const std::u16string kFamily = u"\U0001F468\u200D\U0001F469\u200D\U0001F467";
inline const std::u16string kKeycap = u"1\uFE0F\u20E3";
// Two units on purpose: the precomposed U+00E9 is a single unit and would test no joining.
inline const std::u16string kAccentedE = u"e\u0301";              // decomposed
inline const std::u16string kThumbsUp = u"\U0001F44D\U0001F3FD";  // with a skin tone
inline const std::u16string kHangul = u"\u1100\u1161\u11A8";      // jamo of one syllable
// The virama U+094D holds the two consonants together; without the conjunct rule a break would
// fall after it, at 2 instead of 3.
inline const std::u16string kKsha = u"\u0915\u094D\u0937";        // Devanagari conjunct

// The pieces stand in text order and none may be empty, since an empty one would repeat an end
// offset. "a letter and a flag" has lengths 1 and 4, so its ends are 1 and 5.
struct GraphemeCase {
  const char* what;
  std::vector<std::u16string> characters;
  // Where Qt's QTextBoundaryFinder parts the text by rules of its own, why.
  const char* qt_differs = nullptr;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
inline void PrintTo(const GraphemeCase& c, std::ostream* os) { *os << c.what; }

inline const std::vector<GraphemeCase>& GraphemeCases() {
  // Built on the first call, which must come after the strings above are initialized, as the rows
  // copy them. Regional indicators pair from the left: three take 6 units and end at 4 and 6.
  static const std::vector<GraphemeCase> cases = {
      {"plain letters", {u"a", u"b", u"c"}},
      {"a flag", {kFlag}},
      {"a letter and a flag", {u"a", kFlag}},
      {"two flags", {kFlag, u"\U0001F1E9\U0001F1EA"}},
      {"three regional indicators: a flag and one alone", {kFlag, u"\U0001F1E9"}},
      {"a combining accent", {u"b", kAccentedE}},
      {"two combining marks", {u"a\u0301\u0323", u"x"}},
      {"a combining mark alone at the start", {u"\u0301", u"a"}},
      {"a family joined by ZWJ", {u"b", kFamily}},
      {"a ZWJ sequence with a selector: the rainbow flag", {u"\U0001F3F3\uFE0F\u200D\U0001F308"}},
      {"a ZWJ between letters joins nothing", {u"a\u200D", u"b"}},
      {"a ZWJ after a letter before an emoji", {u"a\u200D", u"\U0001F466"}},
      {"an emoji modifier", {kThumbsUp, u"a"}},
      {"a keycap", {kKeycap, u"2"}},
      {"a keycap and two flags", {kKeycap, kFlag, u"\U0001F1E9\U0001F1EA"}},
      {"a variation selector", {u"\u2764\uFE0F", u"\u2764"}},
      {"a tag sequence: the flag of England",
       {u"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"}},
      {"Hangul jamo of one syllable", {kHangul, u"\u1100"}},
      {"a Hangul syllable and a trailing jamo", {u"\uAC00\u11A8", u"\uD55C"}},
      {"Hangul L V then LVT then T", {u"\u1100\u1161", u"\uAC01\u11A8"}},
      {"a spacing mark: Devanagari", {u"\u0915\u093F", u"\u0916"}},
      {"a spacing mark: Thai sara am", {u"\u0E01\u0E33"}},
      // Consonants joined by a virama, with the marks between them: one
      // character each (Unicode 15.1's conjuncts).
      {"a conjunct: KA VIRAMA SSA", {kKsha}},
      {"kshatriya in Devanagari", {kKsha, u"\u0924\u094D\u0930\u093F", u"\u092F"}},
      {"three consonants: stri", {u"\u0938\u094D\u0924\u094D\u0930\u0940"}},
      {"kshatriya in Bengali",
       {u"\u0995\u09CD\u09B7", u"\u09A4\u09CD\u09B0\u09BF", u"\u09AF\u09BC"}},
      {"kshatriya in Malayalam", {u"\u0D15\u0D4D\u0D37", u"\u0D24\u0D4D\u0D30\u0D3F", u"\u0D2F"}},
      {"a conjunct in Gujarati, Oriya and Telugu",
       {u"\u0A95\u0ACD\u0AB7", u"\u0B15\u0B4D\u0B37", u"\u0C15\u0C4D\u0C37"}},
      {"a nukta before the virama and ZWJ after it",
       {u"\u0915\u093C\u094D\u0937", u"\u0915\u094D\u200D\u0937"}},
      {"a virama at the end joins nothing", {u"\u0915\u094D", u"a"}},
      {"a vowel sign between ends the conjunct",
       {u"\u0915\u093F\u094D", u"\u0937"},
       "Qt parts a virama after a vowel sign from it"},
      {"a virama of a script without conjuncts: Tamil",
       {u"\u0B95\u0BCD", u"\u0BB7"},
       "Qt joins Tamil's conjuncts by its own syllables"},
      {"a prepended sign: Arabic number sign", {u"\u0600\u0661", u"\u0662"}},
      {"CR LF is one, LF CR two", {u"a", u"\r\n", u"\n", u"\r", u"b"}},
      {"a control character stands alone", {u"a", u"\t", u"\u0301"}},
      {"an emoji outside the BMP", {u"\U0001F389", u"\U0001F389"}},
  };
  return cases;
}

// Adds no separator and does not normalize, so offsets summed from the pieces hold in the result;
// an empty list gives an empty text.
inline std::u16string Joined(const std::vector<std::u16string>& characters) {
  std::u16string text;
  for (const std::u16string& c : characters) text += c;
  return text;
}

}  // namespace journal_test

#endif  // VANTOR_TOOLS_JOURNAL_CORE_TESTS_GRAPHEME_CASES_H_
