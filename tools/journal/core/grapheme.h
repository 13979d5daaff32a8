// What a person sees as one character: a base with the marks, joiners and
// selectors that go with it, a flag of two regional indicators, an emoji
// sequence joined by ZWJ, a Hangul syllable of its jamo, an Indic conjunct
// of consonants joined by a virama.  These are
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

// Unicode sets no bound on one character: a letter can carry any number of
// marks.  A text's length in characters then would not bound its storage,
// nor what the library takes, so for counting a character of more UTF-16
// units than this counts as one per this many (rounded up), as Unicode's
// stream-safe text format (UAX #15) bounds a run of marks.  No emoji or
// letter in use comes near it; 1024 characters are then at most 31744
// units.  It is never cut, whatever it counts.
inline constexpr size_t kUnitsPerCharacter = 31;

// What a character of `units` UTF-16 units counts for.
size_t CharactersOf(size_t units);

// How many characters `text` counts.
size_t ClusterCount(std::u16string_view text);

// The UTF-16 units of the whole characters at the start of `text` that
// count `n` at most, or of all of it when it counts fewer; `count`, when
// given, is told what those count.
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

// A code point's part in Indic conjuncts (Unicode 15.1's property
// Indic_Conjunct_Break): consonant, virama ... consonant is one character.
enum class Conjunct : uint8_t {
  kNone,
  kConsonant,
  kLinker,
  kExtend,
};

struct KindRange {
  char32_t first, last;
  Kind kind;
  Conjunct conjunct;
};

// Sorted, not overlapping; a code point in none is kOther, but for the
// Hangul syllables, which are kLv or kLvt by their place.
extern const KindRange kKindRanges[];
extern const size_t kKindRangeCount;

Kind KindOf(char32_t c);
Conjunct ConjunctOf(char32_t c);

}  // namespace grapheme_internal

}  // namespace journal

#endif  // VANTOR_TOOLS_JOURNAL_CORE_GRAPHEME_H_
