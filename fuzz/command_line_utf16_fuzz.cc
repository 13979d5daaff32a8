// The UTF-16 form of the Windows command-line splitter, checked against
// the byte form on every code unit: surrogates, U+3000, the fullwidth
// quote and backslash, and units whose low byte is a blank, tab, quote or
// backslash among them.  The rules name only those four characters, so a
// UTF-16 line must split exactly as the byte line in which each of the four
// stands for itself and every other unit for one ordinary letter, with each
// letter given back its unit, in order.
//
// Input: one flag byte (bit 0: the units are the bytes taken two at a
// time, little-endian; otherwise each byte is a unit of its own below 0x80
// and one of kAwkward above), then the units.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "platform/command_line.h"

const char fuzz::kTarget[] = "command line utf16";

namespace {

using fuzz::Check;

// Units that a splitter reading bytes, or reading only the low byte, or
// taking look-alikes for the four, would get wrong.
constexpr char16_t kAwkward[] = {
    u'\u3000', u'\uFF02', u'\uFF3C', u'\u201C', u'\u201D', u'\u00A0', u'\u2028', u'\uFEFF',
    0xD83D,    0xDE00,    0xDBFF,    0xDC00,    u'\u0120', u'\u0922', u'\u225C', u'\u0909',
    u'\u2020', u'\u2209', u'\u5C22', u'\u0000', u'\uFFFF', u'\u0080', u'\u00A2', u'\u205C',
};

bool IsOneOfTheFour(char16_t u) { return u == u' ' || u == u'\t' || u == u'"' || u == u'\\'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::u16string line;
  if (data[0] & 1) {
    for (size_t i = 1; i + 1 < size; i += 2)
      line.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  } else {
    for (size_t i = 1; i < size; ++i) {
      line.push_back(data[i] < 0x80 ? data[i] : kAwkward[data[i] % std::size(kAwkward)]);
    }
  }

  // The byte line: the four as themselves, every other unit a letter.
  std::string bytes;
  std::u16string others;
  for (char16_t u : line) {
    if (IsOneOfTheFour(u)) {
      bytes.push_back(static_cast<char>(u));
    } else {
      bytes.push_back('a');
      others.push_back(u);
    }
  }
  std::vector<std::string> narrow = platform::SplitCommandLine(bytes);
  std::vector<std::u16string> wide = platform::SplitCommandLine(std::u16string_view(line));

  std::vector<std::u16string> wanted;
  size_t taken = 0;
  for (const std::string& word : narrow) {
    std::u16string w;
    for (char c : word) {
      if (c == 'a') {
        Check(taken < others.size(), "the byte line gave more letters than it holds", line);
        w.push_back(others[taken++]);
      } else {
        w.push_back(static_cast<unsigned char>(c));
      }
    }
    wanted.push_back(w);
  }
  // The rules drop blanks, quotes and backslashes, never another character.
  Check(taken == others.size(), "a character that is none of the four was dropped", line);
  Check(wide == wanted, "the UTF-16 line split otherwise than its byte line", line);
  return 0;
}
