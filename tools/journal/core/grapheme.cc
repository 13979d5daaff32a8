#include "tools/journal/core/grapheme.h"

#include <algorithm>

namespace journal {

namespace grapheme_internal {

namespace {

// The table's range that holds `c`, or null.
const KindRange* RangeOf(char32_t c) {
  const KindRange* end = kKindRanges + kKindRangeCount;
  const KindRange* range = std::upper_bound(
      kKindRanges, end, c, [](char32_t v, const KindRange& r) { return v < r.first; });
  if (range == kKindRanges) return nullptr;
  --range;
  return c <= range->last ? range : nullptr;
}

}  // namespace

Kind KindOf(char32_t c) {
  constexpr char32_t kSyllables = 0xAC00, kSyllableCount = 11172, kTrailingJamo = 28;
  if (c >= kSyllables && c < kSyllables + kSyllableCount)
    return (c - kSyllables) % kTrailingJamo == 0 ? Kind::kLv : Kind::kLvt;
  const KindRange* range = RangeOf(c);
  return range ? range->kind : Kind::kOther;
}

Conjunct ConjunctOf(char32_t c) {
  const KindRange* range = RangeOf(c);
  return range ? range->conjunct : Conjunct::kNone;
}

}  // namespace grapheme_internal

namespace {

using grapheme_internal::Conjunct;
using grapheme_internal::ConjunctOf;
using grapheme_internal::Kind;
using grapheme_internal::KindOf;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code point at `at` and its UTF-16 units; a surrogate without its
// partner stands for itself, a control character by the database.
char32_t CodePointAt(std::u16string_view text, size_t at, size_t* units) {
  const char16_t c = text[at];
  if (IsHighSurrogate(c) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
    *units = 2;
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[at + 1]) - 0xDC00);
  }
  *units = 1;
  return c;
}

// What the rules ask of a code point.
struct Part {
  Kind kind;
  Conjunct conjunct;
};

Part PartOf(char32_t c) { return {KindOf(c), ConjunctOf(c)}; }

// Where the character so far stands in an Indic conjunct.
enum class InConjunct : uint8_t {
  kNo,
  kConsonant,  // a consonant, then marks
  kLinked,     // a consonant, then marks with a virama among them
};

// What the rules need to know of the character so far.
struct SoFar {
  Kind last;
  size_t regional_indicators;  // how many of them end it
  bool pictograph_joined;      // it ends in a pictograph, marks, then ZWJ
  bool pictograph_open;        // it ends in a pictograph, then marks
  InConjunct conjunct;
};

bool Breaks(const SoFar& so_far, Part part) {
  const Kind last = so_far.last, next = part.kind;
  auto is = [](Kind k, std::initializer_list<Kind> ks) {
    return std::find(ks.begin(), ks.end(), k) != ks.end();
  };
  if (last == Kind::kCr && next == Kind::kLf) return false;                       // GB3
  if (is(last, {Kind::kControl, Kind::kCr, Kind::kLf})) return true;              // GB4
  if (is(next, {Kind::kControl, Kind::kCr, Kind::kLf})) return true;              // GB5
  if (last == Kind::kL && is(next, {Kind::kL, Kind::kV, Kind::kLv, Kind::kLvt}))  // GB6
    return false;
  if (is(last, {Kind::kLv, Kind::kV}) && is(next, {Kind::kV, Kind::kT})) return false;  // GB7
  if (is(last, {Kind::kLvt, Kind::kT}) && next == Kind::kT) return false;               // GB8
  if (is(next, {Kind::kExtend, Kind::kZwj})) return false;                              // GB9
  if (next == Kind::kSpacingMark) return false;                                         // GB9a
  if (last == Kind::kPrepend) return false;                                             // GB9b
  if (so_far.conjunct == InConjunct::kLinked && part.conjunct == Conjunct::kConsonant)  // GB9c
    return false;
  if (so_far.pictograph_joined && next == Kind::kPictographic) return false;  // GB11
  if (last == Kind::kRegionalIndicator && next == Kind::kRegionalIndicator &&
      so_far.regional_indicators % 2 == 1)  // GB12, GB13
    return false;
  return true;  // GB999
}

void Take(SoFar& so_far, Part part) {
  const Kind next = part.kind;
  switch (part.conjunct) {
    case Conjunct::kConsonant: so_far.conjunct = InConjunct::kConsonant; break;
    case Conjunct::kLinker:
      if (so_far.conjunct != InConjunct::kNo) so_far.conjunct = InConjunct::kLinked;
      break;
    case Conjunct::kExtend: break;
    case Conjunct::kNone: so_far.conjunct = InConjunct::kNo; break;
  }
  so_far.regional_indicators =
      next == Kind::kRegionalIndicator ? so_far.regional_indicators + 1 : 0;
  so_far.pictograph_joined = so_far.pictograph_open && next == Kind::kZwj;
  so_far.pictograph_open =
      next == Kind::kPictographic || (so_far.pictograph_open && next == Kind::kExtend);
  so_far.last = next;
}

}  // namespace

size_t ClusterUnitsAt(std::u16string_view text, size_t at) {
  if (at >= text.size()) return 0;
  size_t units = 0;
  SoFar so_far{Kind::kOther, 0, false, false, InConjunct::kNo};
  Take(so_far, PartOf(CodePointAt(text, at, &units)));
  size_t end = at + units;
  while (end < text.size()) {
    const Part next = PartOf(CodePointAt(text, end, &units));
    if (Breaks(so_far, next)) break;
    Take(so_far, next);
    end += units;
  }
  return end - at;
}

size_t CharactersOf(size_t units) { return (units + kUnitsPerCharacter - 1) / kUnitsPerCharacter; }

size_t FirstClusterUnits(std::u16string_view text, size_t n, size_t* count) {
  size_t at = 0, seen = 0;
  while (at < text.size()) {
    const size_t units = ClusterUnitsAt(text, at);
    if (CharactersOf(units) > n - seen) break;
    seen += CharactersOf(units);
    at += units;
  }
  if (count) *count = seen;
  return at;
}

size_t ClusterCount(std::u16string_view text) {
  size_t count = 0;
  FirstClusterUnits(text, SIZE_MAX, &count);
  return count;
}

}  // namespace journal
