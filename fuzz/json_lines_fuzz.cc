// The bundled library's journal line on arbitrary bytes: it must be one
// line of valid UTF-8 with no raw control character, a JSON object whose
// fields decode, with the tests' strict JSON reader and base64 decoder,
// back to exactly the bytes and numbers the record was given.
//
// Input: eleven header bytes (pid as 8 bytes little-endian, a byte whose
// bit 0 is "registered", the message number and the event type as signed
// bytes), then time, host and source cut at NUL bytes; the rest, NULs and
// all, is the message.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/check.h"
#include "vantorlib/file/json_lines.h"
#include "vantorlib/tests/support/record_reader.h"

const char fuzz::kTarget[] = "record encoding";

namespace {

using fuzz::Check;
using fuzz::g_input;

// Length of the well-formed UTF-8 sequence at s[i] (Unicode's table of
// well-formed byte sequences), or 0.
size_t WellFormed(std::string_view s, size_t i) {
  auto b = [&](size_t k) {
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0x100u;
  };
  auto in = [](unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; };
  unsigned c = b(0);
  if (c <= 0x7F) return 1;
  if (in(c, 0xC2, 0xDF)) return in(b(1), 0x80, 0xBF) ? 2 : 0;
  if (c == 0xE0) return in(b(1), 0xA0, 0xBF) && in(b(2), 0x80, 0xBF) ? 3 : 0;
  if (in(c, 0xE1, 0xEC) || in(c, 0xEE, 0xEF))
    return in(b(1), 0x80, 0xBF) && in(b(2), 0x80, 0xBF) ? 3 : 0;
  if (c == 0xED) return in(b(1), 0x80, 0x9F) && in(b(2), 0x80, 0xBF) ? 3 : 0;
  if (c == 0xF0)
    return in(b(1), 0x90, 0xBF) && in(b(2), 0x80, 0xBF) && in(b(3), 0x80, 0xBF) ? 4 : 0;
  if (in(c, 0xF1, 0xF3))
    return in(b(1), 0x80, 0xBF) && in(b(2), 0x80, 0xBF) && in(b(3), 0x80, 0xBF) ? 4 : 0;
  if (c == 0xF4)
    return in(b(1), 0x80, 0x8F) && in(b(2), 0x80, 0xBF) && in(b(3), 0x80, 0xBF) ? 4 : 0;
  return 0;
}

bool IsUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t n = WellFormed(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// The readable form of bytes that are not all UTF-8: U+FFFD for each byte
// outside a well-formed sequence.
std::string Readable(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t n = WellFormed(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

// Checks one text field at members[at] (and its base64 partner) and moves
// past it.
void CheckText(const std::vector<record_reader::Member>& members, size_t& at, std::string_view key,
               std::string_view bytes, std::string_view line) {
  Check(at < members.size() && members[at].first == key, "a text field missing or out of order",
        line);
  const std::string& readable = members[at++].second;
  bool has_raw = at < members.size() && members[at].first == std::string(key) + "_base64";
  if (IsUtf8(bytes)) {
    Check(readable == bytes, "UTF-8 text not given back exactly", line);
    Check(!has_raw, "raw bytes beside valid text", line);
    return;
  }
  Check(readable == Readable(bytes), "readable text not U+FFFD for each invalid byte", line);
  Check(has_raw, "bytes that are not UTF-8 without their raw form", line);
  std::optional<std::string> raw = record_reader::DecodeBase64(members[at++].second);
  Check(raw && *raw == bytes, "raw bytes do not decode back", line);
}

void CheckLine(const vantorlib::Record& record, std::string_view line) {
  Check(!line.empty() && line.back() == '\n', "no line feed at the end", line);
  std::string_view object = line.substr(0, line.size() - 1);
  for (unsigned char c : object) {
    Check(c >= 0x20 && c != 0x7F, "a raw control character in the line", line);
  }
  Check(IsUtf8(object), "the line is not valid UTF-8", line);
  std::optional<std::vector<record_reader::Member>> members = record_reader::ParseObject(object);
  Check(members.has_value(), "not one JSON object", line);

  size_t at = 0;
  auto literal = [&](std::string_view key, const std::string& wanted) {
    Check(at < members->size() && (*members)[at].first == key && (*members)[at].second == wanted,
          "a number or flag missing, out of order or changed", line);
    ++at;
  };
  CheckText(*members, at, "time", record.time, line);
  CheckText(*members, at, "host", record.host, line);
  literal("pid", std::to_string(record.pid));
  CheckText(*members, at, "source", record.source, line);
  literal("registered", record.registered ? "true" : "false");
  literal("message_number", std::to_string(record.message_number));
  const char* type = record.event_type == 1   ? "error"
                     : record.event_type == 2 ? "warning"
                     : record.event_type == 4 ? "information"
                                              : "";
  CheckText(*members, at, "type", type, line);
  CheckText(*members, at, "message", record.message, line);
  CheckText(*members, at, "record_id", record.record_id, line);
  Check(at == members->size(), "fields the record did not have", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_input = std::string_view(reinterpret_cast<const char*>(data), size);
  uint8_t header[11] = {};
  memcpy(header, data, size < sizeof header ? size : sizeof header);
  std::string_view rest = size > sizeof header ? g_input.substr(sizeof header) : std::string_view();

  vantorlib::Record record;
  uint64_t pid = 0;
  for (int k = 7; k >= 0; --k) pid = pid << 8 | header[k];
  record.pid = static_cast<int64_t>(pid);
  record.registered = header[8] & 1;
  record.message_number = static_cast<int8_t>(header[9]);
  record.event_type = static_cast<int8_t>(header[10]);
  std::string_view* fields[] = {&record.time, &record.host, &record.source};
  for (std::string_view* field : fields) {
    size_t end = rest.find('\0');
    *field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  record.message = rest;
  record.record_id = "0123456789abcdef0123456789abcdef";

  CheckLine(record, vantorlib::EncodeRecord(record));

  // One field alone, on the whole input.
  std::string field = "{" + vantorlib::TextField("k", g_input) + "}";
  std::optional<std::vector<record_reader::Member>> members = record_reader::ParseObject(field);
  Check(members.has_value(), "a text field is not JSON", field);
  size_t at = 0;
  CheckText(*members, at, "k", g_input, field);
  Check(at == members->size(), "a text field with extra members", field);
  return 0;
}
