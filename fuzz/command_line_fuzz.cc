// The Windows command-line splitter on arbitrary bytes, byte by byte and
// with the lead bytes of code page 932.
//
// Input: one flag byte (bit 0: with the lead-byte predicate; the other bits
// vary how the round trip below writes its line), then the bytes.
//
// Two kinds of check.  On the bytes as one command line: properties that
// hold for every line by the splitting rules.  On the bytes cut at line
// feeds into a program name and arguments: a line written from them by the
// usual quoting must split back into exactly those words.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "platform/command_line.h"

const char fuzz::kTarget[] = "command line";

namespace {

using fuzz::Check;

using Words = std::vector<std::string>;

bool IsShiftJisLead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// Byte i starts a character; with the predicate a lead byte and the byte
// after it are one.  Marks every byte that is the second of such a pair.
std::vector<bool> TrailBytes(std::string_view s, bool double_byte) {
  std::vector<bool> trail(s.size(), false);
  if (!double_byte) return trail;
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsShiftJisLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) trail[++i] = true;
  }
  return trail;
}

bool HasLeadByte(std::string_view s) {
  for (unsigned char c : s) {
    if (IsShiftJisLead(c)) return true;
  }
  return false;
}

// The blank/tab-separated words of a line, the first being the program.
Words PlainWords(std::string_view line) {
  Words words{""};
  size_t i = 0;
  while (i < line.size() && !IsBlank(line[i])) words[0].push_back(line[i++]);
  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) break;
    std::string word;
    while (i < line.size() && !IsBlank(line[i])) word.push_back(line[i++]);
    words.push_back(word);
  }
  return words;
}

void CheckLine(std::string_view line, bool double_byte) {
  platform::LeadBytePredicate is_lead = double_byte ? IsShiftJisLead : nullptr;
  Words words = platform::SplitCommandLine(line, is_lead);
  Check(!words.empty(), "no program name", line);

  // Every byte out comes from a byte in: the rules drop and halve, never add.
  size_t in_count[256] = {}, out_count[256] = {};
  for (unsigned char c : line) ++in_count[c];
  for (const std::string& w : words) {
    for (unsigned char c : w) ++out_count[c];
  }
  for (int b = 0; b < 256; ++b) {
    Check(out_count[b] <= in_count[b], "an output byte the line does not hold", line);
  }

  bool has_quote = line.find('"') != std::string_view::npos;
  bool has_backslash = line.find('\\') != std::string_view::npos;
  bool lead_bytes = double_byte && HasLeadByte(line);

  // Only double-byte characters make the predicate matter.
  if (double_byte && !lead_bytes) {
    Check(words == platform::SplitCommandLine(line), "predicate changed a line without lead bytes",
          line);
  }
  // Without quotes and backslashes, splitting is cutting at blanks and tabs.
  if (!has_quote && !has_backslash && !lead_bytes) {
    Check(words == PlainWords(line), "not the plain words of a line without quotes", line);
  }
  // Only a quoted stretch, or a trail byte, keeps a blank or tab in a word.
  if (!has_quote && !lead_bytes) {
    for (const std::string& w : words) {
      for (unsigned char c : w) Check(!IsBlank(c), "a blank kept outside quotes", line);
    }
  }
  // The UTF-16 line follows the same rules: each byte widened to a code
  // unit of its own splits into the same words, widened.
  if (!double_byte) {
    std::vector<std::u16string> wide =
        platform::SplitCommandLine(std::u16string(line.begin(), line.end()));
    Check(wide.size() == words.size(), "the UTF-16 line gave another number of words", line);
    for (size_t k = 0; k < words.size() && k < wide.size(); ++k) {
      Check(wide[k] == std::u16string(words[k].begin(), words[k].end()),
            "the UTF-16 line gave another word", line);
    }
  }
  // A trail byte is never a blank, tab, backslash or quote: putting an
  // ordinary letter in its place changes nothing but that byte.
  if (double_byte) {
    std::vector<bool> trail = TrailBytes(line, true);
    std::string neutral(line);
    for (size_t i = 0; i < neutral.size(); ++i) {
      if (trail[i]) neutral[i] = 'A';
    }
    Words other = platform::SplitCommandLine(neutral, is_lead);
    Check(other.size() == words.size(), "a trail byte changed the number of words", line);
    for (size_t k = 0; k < words.size(); ++k) {
      Check(other[k].size() == words[k].size(), "a trail byte changed a word's length", line);
      for (size_t i = 0; i < words[k].size(); ++i) {
        Check(other[k][i] == words[k][i] || other[k][i] == 'A', "a trail byte changed a word",
              line);
      }
    }
  }
}

// A small deterministic stream of choices for writing the round-trip line.
class Choices {
 public:
  explicit Choices(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  unsigned Next(unsigned n) {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 16) % n;
  }

 private:
  uint32_t state_;
};

// The characters of a word: with the predicate, a lead byte and its trail.
std::vector<std::string_view> Characters(std::string_view s, bool double_byte) {
  std::vector<std::string_view> chars;
  for (size_t i = 0; i < s.size();) {
    size_t n =
        double_byte && IsShiftJisLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    chars.push_back(s.substr(i, n));
    i += n;
  }
  return chars;
}

// Writes one argument so that the rules read it back whole: in a quoted
// stretch or bare, each quote escaped with a backslash or, inside a
// stretch, doubled and the stretch reopened; backslashes doubled only
// where a quote follows them.
std::string QuoteArgument(std::string_view arg, bool double_byte, Choices& choices) {
  bool needs_stretch = arg.empty();
  for (std::string_view c : Characters(arg, double_byte)) {
    if (c.size() == 1 && IsBlank(static_cast<unsigned char>(c[0]))) needs_stretch = true;
  }
  bool stretch = needs_stretch || choices.Next(2) == 0;
  bool doubled_quotes = stretch && choices.Next(2) == 0;
  std::string out = stretch ? "\"" : "";
  size_t backslashes = 0;
  for (std::string_view c : Characters(arg, double_byte)) {
    if (c == "\\") {
      ++backslashes;
      continue;
    }
    if (c == "\"") {
      out.append(2 * backslashes, '\\');
      out += doubled_quotes ? "\"\"\"" : "\\\"";
    } else {
      out.append(backslashes, '\\');
      out.append(c);
    }
    backslashes = 0;
  }
  out.append(stretch ? 2 * backslashes : backslashes, '\\');
  if (stretch) out += "\"";
  return out;
}

std::string Separator(Choices& choices, unsigned least) {
  std::string s;
  for (unsigned n = least + choices.Next(3); n > 0; --n) s.push_back(choices.Next(2) ? ' ' : '\t');
  return s;
}

// A word as the rules can give it: no lead byte left without its trail.
std::string Representable(std::string_view word, bool double_byte) {
  std::string w(word);
  std::vector<std::string_view> chars = Characters(w, double_byte);
  if (!chars.empty() && chars.back().size() == 1 && double_byte &&
      IsShiftJisLead(static_cast<unsigned char>(chars.back()[0]))) {
    w.pop_back();
  }
  return w;
}

void CheckRoundTrip(std::string_view data, bool double_byte, uint32_t seed) {
  Words wanted;
  for (size_t start = 0;;) {
    size_t end = data.find('\n', start);
    wanted.push_back(Representable(data.substr(start, end - start), double_byte));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  Choices choices(seed);

  // The program name ends at its closing quote, or bare at a blank: it can
  // hold no quote character when quoted, and cannot start with one bare.
  std::string& program = wanted[0];
  bool bare_possible = !program.empty() && program[0] != '"';
  std::string without_quotes;
  for (std::string_view c : Characters(program, double_byte)) {
    if (c.size() == 1 && IsBlank(static_cast<unsigned char>(c[0]))) bare_possible = false;
    if (c != "\"") without_quotes.append(c);
  }
  std::string line;
  if (bare_possible && choices.Next(2) == 0) {
    line = program;
    line += Separator(choices, 1);
  } else {
    program = without_quotes;
    line = "\"" + program + "\"" + Separator(choices, 0);
  }
  for (size_t k = 1; k < wanted.size(); ++k) {
    if (k > 1) line += Separator(choices, 1);
    line += QuoteArgument(wanted[k], double_byte, choices);
  }
  line += Separator(choices, 0);
  // A bare program name followed by no argument ends the line where it ends.
  Words words = platform::SplitCommandLine(line, double_byte ? IsShiftJisLead : nullptr);
  Check(words == wanted, "a quoted line did not split back into its words", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool double_byte = data[0] & 1;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckLine(rest, double_byte);
  CheckRoundTrip(rest, double_byte, data[0] >> 1);
  return 0;
}
