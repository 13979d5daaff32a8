#include "vantorlib/tests/support/record_reader.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace record_reader {

namespace {

// Gathers the members of one flat object from nlohmann's parser, which
// does the strict part (UTF-8, escapes, surrogates, numbers); a value of a
// kind the object may not hold stops the parse.
class FlatObject {
 public:
  using json = nlohmann::json;

  // `journalctl_values`: the two forms journalctl gives values in besides
  // strings, a list of byte values and null, in place of numbers and
  // true/false.
  explicit FlatObject(bool journalctl_values) : journalctl_values_(journalctl_values) {}

  std::vector<Member>& members() { return members_; }

  bool null() { return TopValue(journalctl_values_, "<null>"); }
  bool boolean(bool value) { return TopValue(!journalctl_values_, value ? "true" : "false"); }
  bool number_integer(json::number_integer_t value) {
    return TopValue(!journalctl_values_, std::to_string(value));
  }
  bool number_unsigned(json::number_unsigned_t value) {
    if (in_bytes_) {
      if (value > 0xff) return false;
      members_.back().second.push_back(static_cast<char>(value));
      return true;
    }
    return TopValue(!journalctl_values_, std::to_string(value));
  }
  // An integer too large for 64 bits comes as a float; a fraction or an
  // exponent is none of the values a record holds.
  bool number_float(json::number_float_t, const std::string& text) {
    bool integer = !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
    return integer && TopValue(!journalctl_values_, text);
  }
  bool string(std::string& value) { return TopValue(true, std::move(value)); }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return depth_++ == 0; }
  bool key(std::string& key) {
    members_.emplace_back(std::move(key), "");
    return true;
  }
  bool end_object() {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) {
    if (!journalctl_values_ || depth_ != 1 || in_bytes_) return false;
    in_bytes_ = true;
    return true;
  }
  bool end_array() {
    in_bytes_ = false;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  // A member's value, where one may stand and when its kind is allowed.
  bool TopValue(bool allowed, std::string value) {
    if (!allowed || depth_ != 1 || in_bytes_ || members_.empty()) return false;
    members_.back().second = std::move(value);
    return true;
  }

  bool journalctl_values_;
  std::vector<Member> members_;
  int depth_ = 0;
  bool in_bytes_ = false;
};

std::optional<std::vector<Member>> Parse(std::string_view text, bool journalctl_values) {
  // The parser skips blanks and a byte order mark around the value; a
  // line the library writes has none.
  if (text.empty() || text.front() != '{' || text.back() != '}') return std::nullopt;
  // The parser also takes a NUL for the end of its input, as though the
  // text were a C string, and would read `{"a":"b"}\0{"forged":1}` as its
  // first object.  No JSON text holds one: a string may not, raw, either.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  FlatObject object(journalctl_values);
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &object)) return std::nullopt;
  return std::move(object.members());
}

}  // namespace

std::optional<std::vector<Member>> ParseObject(std::string_view text) { return Parse(text, false); }

std::optional<std::vector<Member>> ParseJournalctlObject(std::string_view text) {
  return Parse(text, true);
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

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::string all = FileBytes(path);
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
