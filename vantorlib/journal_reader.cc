/*
 * Reads a journal back for checking: ReadLines splits a file, ParseRecord turns one line into a
 * map of its fields, and DecodeBase64 recovers the raw bytes of a field. ParseRecord drives a
 * Parser, whose methods share one position and move it forward as they accept text. Any mismatch
 * comes back as nullopt and ends the parse, with no second try from an earlier position. Only the
 * compact form is accepted, with no blanks between tokens.
 */
#include "vantorlib/journal_reader.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace journal_reader {

namespace {

// The size of the code point picks the number of bytes: 0x20ac is below 0x10000, so it takes
// three, e2 82 ac.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  }
}

// Holds a view of the text, not a copy, so the text must outlive the parser.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Moves on only when the character matches, so a caller can use it to test for an optional one;
  // at the end of the text it returns false.
  bool Eat(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool AtEnd() const { return pos_ == text_.size(); }

  std::optional<uint32_t> Hex4() {
    // pos_ never passes the end of the text, so this subtraction cannot wrap.
    if (text_.size() - pos_ < 4) return std::nullopt;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[pos_++];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= c - '0';
      else if (c >= 'a' && c <= 'f') value |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') value |= c - 'A' + 10;
      else return std::nullopt;
    }
    return value;
  }

  std::optional<std::string> String() {
    if (!Eat('"')) return std::nullopt;
    std::string out;
    while (pos_ < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') return out;
      // Control characters must come escaped. This is what catches a raw line feed or tab that
      // slipped into a string.
      if (c < 0x20) return std::nullopt;
      if (c != '\\') {
        out.push_back(static_cast<char>(c));
        continue;
      }
      if (pos_ == text_.size()) return std::nullopt;
      char e = text_[pos_++];
      switch (e) {
        case '"': case '\\': case '/': out.push_back(e); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          auto code = Hex4();
          if (!code) return std::nullopt;
          if (*code >= 0xd800 && *code < 0xdc00) {
            if (!Eat('\\') || !Eat('u')) return std::nullopt;
            auto low = Hex4();
            if (!low || *low < 0xdc00 || *low > 0xdfff) return std::nullopt;
            *code = 0x10000 + ((*code - 0xd800) << 10) + (*low - 0xdc00);
          }
          AppendUtf8(out, *code);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // A number, true or false, as written.
  std::optional<std::string> Bare() {
    // Stops before the comma or brace and leaves it for ParseRecord to eat. Only whole numbers
    // pass; a decimal point, an exponent or a blank is refused.
    size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}') ++pos_;
    std::string word(text_.substr(start, pos_ - start));
    if (word == "true" || word == "false") return word;
    if (word.empty()) return std::nullopt;
    for (size_t i = 0; i < word.size(); ++i) {
      if (!(isdigit(static_cast<unsigned char>(word[i])) || (i == 0 && word[i] == '-')))
        return std::nullopt;
    }
    return word;
  }

  // The opening quote alone decides the kind, and the result does not keep it: "true" in quotes
  // and a bare true come out the same.
  std::optional<std::string> Value() {
    if (pos_ < text_.size() && text_[pos_] == '"') return String();
    return Bare();
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<std::map<std::string, std::string>> ParseRecord(std::string_view line) {
  Parser parser(line);
  std::map<std::string, std::string> fields;
  if (!parser.Eat('{')) return std::nullopt;
  // The body runs before the first comma is looked for, so at least one field is required: "{}" is
  // refused, and so is a comma before the closing brace.
  do {
    auto key = parser.String();
    if (!key || !parser.Eat(':')) return std::nullopt;
    auto value = parser.Value();
    // emplace never overwrites, and its false for a key already present turns a repeated field
    // into a failure.
    if (!value || !fields.emplace(*key, *value).second) return std::nullopt;
  } while (parser.Eat(','));
  if (!parser.Eat('}') || !parser.AtEnd()) return std::nullopt;
  return fields;
}

std::vector<std::string> ReadLines(const std::string& path) {
  // Binary mode keeps carriage returns as they are. A file that cannot be opened gives no lines,
  // just as an empty one does.
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  std::string all = content.str();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(all.substr(start, end - start));
  // After a final line feed `start` equals the size, so a complete file gets no extra empty line.
  if (start < all.size()) lines.push_back(all.substr(start) + "<no line feed>");
  return lines;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t group = 0;
    int padding = 0;
    for (size_t k = 0; k < 4; ++k) {
      char c = text[i + k];
      size_t digit = kDigits.find(c);
      // Padding may stand only in the last two places of the last group. It counts as a zero
      // digit, and once it is seen any further digit is refused, as in "Zg=v".
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++padding;
        digit = 0;
      } else if (digit == std::string_view::npos || padding > 0) {
        return std::nullopt;
      }
      group = (group << 6) | static_cast<uint32_t>(digit);
    }
    // Each padding sign takes away one byte: "Zg==" makes the group 0x660000 with two signs, so
    // only 0x66 is written.
    for (int k = 0; k < 3 - padding; ++k) out.push_back(static_cast<char>(group >> (16 - 8 * k)));
  }
  return out;
}

}  // namespace journal_reader
