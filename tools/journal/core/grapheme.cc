#include "tools/journal/core/grapheme.h"

#include <algorithm>

namespace journal {

namespace grapheme_internal {

Kind KindOf(char32_t c) {
  constexpr char32_t kSyllables = 0xAC00, kSyllableCount = 11172, kTrailingJamo = 28;
  if (c >= kSyllables && c < kSyllables + kSyllableCount)
    return (c - kSyllables) % kTrailingJamo == 0 ? Kind::kLv : Kind::kLvt;
  const KindRange* end = kKindRanges + kKindRangeCount;
  const KindRange* range = std::upper_bound(
      kKindRanges, end, c, [](char32_t v, const KindRange& r) { return v < r.first; });
  if (range == kKindRanges) return Kind::kOther;
  --range;
  return c <= range->last ? range->kind : Kind::kOther;
}

}  // namespace grapheme_internal

namespace {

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

// What the rules need to know of the character so far.
struct SoFar {
  Kind last;
  size_t regional_indicators;  // how many of them end it
  bool pictograph_joined;      // it ends in a pictograph, marks, then ZWJ
  bool pictograph_open;        // it ends in a pictograph, then marks
};

bool Breaks(const SoFar& so_far, Kind next) {
  const Kind last = so_far.last;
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
  if (so_far.pictograph_joined && next == Kind::kPictographic) return false;            // GB11
  if (last == Kind::kRegionalIndicator && next == Kind::kRegionalIndicator &&
      so_far.regional_indicators % 2 == 1)  // GB12, GB13
    return false;
  return true;  // GB999
}

void Take(SoFar& so_far, Kind next) {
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
  SoFar so_far{Kind::kOther, 0, false, false};
  Take(so_far, KindOf(CodePointAt(text, at, &units)));
  size_t end = at + units;
  while (end < text.size()) {
    const Kind next = KindOf(CodePointAt(text, end, &units));
    if (Breaks(so_far, next)) break;
    Take(so_far, next);
    end += units;
  }
  return end - at;
}

size_t FirstClusterUnits(std::u16string_view text, size_t n, size_t* count) {
  size_t at = 0, seen = 0;
  for (; at < text.size() && seen < n; ++seen) at += ClusterUnitsAt(text, at);
  if (count) *count = seen;
  return at;
}

size_t ClusterCount(std::u16string_view text) {
  size_t count = 0;
  FirstClusterUnits(text, text.size(), &count);
  return count;
}

}  // namespace journal
