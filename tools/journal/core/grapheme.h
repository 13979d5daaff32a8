// What a person sees as one character: a base with the marks, joiners and
// selectors that go with it, a flag of two regional indicators, an emoji
// sequence joined by ZWJ, a Hangul syllable of its jamo.  These are
// Unicode's extended grapheme clusters, found by its rules for them
// (UAX #29) from a table of the Unicode Character Database.  Both windows
// count and cut texts by them, so that they agree with each other, with
// what the field shows and with Qt's QTextBoundaryFinder on Linux.
#ifndef VANTOR_TOOLS_JOURNAL_CORE_GRAPHEME_H_
#define VANTOR_TOOLS_JOURNAL_CORE_GRAPHEME_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace journal {

// The UTF-16 units of the character that starts at `at`, where one ends.
size_t ClusterUnitsAt(std::u16string_view text, size_t at);

// How many characters `text` has.
size_t ClusterCount(std::u16string_view text);

// The UTF-16 units of the first `n` characters of `text`, or of all of it
// when it has fewer; `count`, when given, is told how many those are.
size_t FirstClusterUnits(std::u16string_view text, size_t n, size_t* count = nullptr);

namespace grapheme_internal {

// A code point's part in the rules: its Grapheme_Cluster_Break value, or
// kPictographic for Extended_Pictographic (which all have the value Other).
enum class Kind : uint8_t {
  kOther,
  kCr,
  kLf,
  kControl,
  kExtend,
  kZwj,
  kRegionalIndicator,
  kPrepend,
  kSpacingMark,
  kL,
  kV,
  kT,
  kLv,
  kLvt,
  kPictographic,
};

struct KindRange {
  char32_t first, last;
  Kind kind;
};

// Sorted, not overlapping; a code point in none is kOther, but for the
// Hangul syllables, which are kLv or kLvt by their place.
extern const KindRange kKindRanges[];
extern const size_t kKindRangeCount;

Kind KindOf(char32_t c);

}  // namespace grapheme_internal

}  // namespace journal

#endif  // VANTOR_TOOLS_JOURNAL_CORE_GRAPHEME_H_
