#include "vantorlib/tests/support/record_reader.h"

#include <fstream>
#include <sstream>

namespace record_reader {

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

namespace {

class Parser {
 public:
  // `journalctl_values`: also the two forms journalctl gives values in
  // besides strings, a list of byte values and null.
  Parser(std::string_view text, bool journalctl_values)
      : text_(text), journalctl_values_(journalctl_values) {}

  std::optional<std::vector<Member>> Object() {
    std::vector<Member> members;
    if (!Eat('{')) return std::nullopt;
    if (!Eat('}')) {
      do {
        std::optional<std::string> key = String();
        if (!key || !Eat(':')) return std::nullopt;
        std::optional<std::string> value;
        if (Peek() == '"') value = String();
        else if (journalctl_values_) value = JournalctlValue();
        else value = Literal();
        if (!value) return std::nullopt;
        members.emplace_back(std::move(*key), std::move(*value));
      } while (Eat(','));
      if (!Eat('}')) return std::nullopt;
    }
    if (pos_ != text_.size()) return std::nullopt;
    return members;
  }

 private:
  int Peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }

  bool Eat(char c) {
    if (Peek() != static_cast<unsigned char>(c)) return false;
    ++pos_;
    return true;
  }

  std::optional<uint32_t> Hex4() {
    if (text_.size() - pos_ < 4) return std::nullopt;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[pos_++];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') value |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') value |= static_cast<uint32_t>(c - 'A' + 10);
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
          std::optional<uint32_t> code = Hex4();
          if (!code) return std::nullopt;
          if (*code >= 0xd800 && *code < 0xdc00) {
            if (!Eat('\\') || !Eat('u')) return std::nullopt;
            std::optional<uint32_t> low = Hex4();
            if (!low || *low < 0xdc00 || *low > 0xdfff) return std::nullopt;
            *code = 0x10000 + ((*code - 0xd800) << 10) + (*low - 0xdc00);
          } else if (*code >= 0xdc00 && *code <= 0xdfff) {
            return std::nullopt;
          }
          AppendUtf8(out, *code);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // true, false or an integer, as written.
  std::optional<std::string> Literal() {
    size_t start = pos_;
    if (text_.substr(pos_, 4) == "true") {
      pos_ += 4;
    } else if (text_.substr(pos_, 5) == "false") {
      pos_ += 5;
    } else {
      Eat('-');
      size_t digits = pos_;
      while (Peek() >= '0' && Peek() <= '9') ++pos_;
      if (pos_ == digits || (text_[digits] == '0' && pos_ - digits > 1)) return std::nullopt;
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  // journalctl's form of a value that is not valid UTF-8, its bytes, or
  // null, as "<null>".
  std::optional<std::string> JournalctlValue() {
    if (text_.substr(pos_, 4) == "null") {
      pos_ += 4;
      return "<null>";
    }
    if (!Eat('[')) return std::nullopt;
    std::string out;
    if (Eat(']')) return out;
    do {
      size_t end = text_.find_first_not_of("0123456789", pos_);
      if (end == pos_ || end == std::string_view::npos) return std::nullopt;
      out.push_back(static_cast<char>(std::stoi(std::string(text_.substr(pos_, end - pos_)))));
      pos_ = end;
    } while (Eat(','));
    if (!Eat(']')) return std::nullopt;
    return out;
  }

  std::string_view text_;
  bool journalctl_values_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<Member>> ParseObject(std::string_view text) {
  return Parser(text, false).Object();
}

std::optional<std::vector<Member>> ParseJournalctlObject(std::string_view text) {
  return Parser(text, true).Object();
}

std::optional<std::map<std::string, std::string>> ParseRecord(std::string_view line) {
  std::optional<std::vector<Member>> members = ParseObject(line);
  if (!members || members->empty()) return std::nullopt;
  std::map<std::string, std::string> fields;
  for (Member& member : *members) {
    if (!fields.emplace(std::move(member)).second) return std::nullopt;
  }
  return fields;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  std::string all = content.str();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(all.substr(start, end - start));
  if (start < all.size()) lines.push_back(all.substr(start) + "<no line feed>");
  return lines;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    size_t pad = 0;
    if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) {
      group <<= 6;
      if (k >= 4 - pad) continue;
      int v = value(text[i + k]);
      if (v < 0) return std::nullopt;
      group |= static_cast<uint32_t>(v);
    }
    // Bits that padding leaves over must be zero: one text for one set of bytes.
    if (pad == 2 && (group & 0xFFFF) != 0) return std::nullopt;
    if (pad == 1 && (group & 0xFF) != 0) return std::nullopt;
    out.push_back(static_cast<char>(group >> 16));
    if (pad < 2) out.push_back(static_cast<char>(group >> 8 & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(group & 0xFF));
  }
  return out;
}

}  // namespace record_reader
