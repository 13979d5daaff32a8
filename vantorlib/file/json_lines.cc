/*
 * Builds one line of JSON from a record. EncodeRecord fixes the order of the fields and sends each
 * text value through TextField, while numbers and the boolean go in directly. TextField has
 * AppendEscaped write the readable text and, when that reports a replaced byte, adds a second
 * field made by Base64. Keys are copied in unescaped, so they must be plain text that needs no
 * escaping.
 */
#include "vantorlib/file/json_lines.h"

#include <cstdio>

namespace vantorlib {

namespace {

// Length of the valid UTF-8 sequence at the start of `bytes`, or 0.
// Overlong forms, surrogates and code points beyond U+10FFFF are invalid.
size_t Utf8SequenceLength(std::string_view bytes) {
  // Needs at least one byte, which the loop in AppendEscaped ensures. The cast keeps bytes from
  // 0x80 up from comparing as negative where char is signed.
  auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xbf;  // allowed range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  // The size is tested first, so a sequence cut off at the end is refused before its second byte
  // is read.
  if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xbf) return 0;
  }
  return length;
}

// Appends the JSON string body; returns false when a byte was replaced.
bool AppendEscaped(std::string& out, std::string_view bytes) {
  bool valid = true;
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    size_t length = Utf8SequenceLength(bytes.substr(i));
    if (length == 0) {
      out += "\\ufffd";
      valid = false;
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(bytes.substr(i, length));
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char escape[7];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out.push_back(static_cast<char>(c));
    }
    i += length;
  }
  return valid;
}

}  // namespace

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) {
      group <<= 8;
      if (k < n) group |= static_cast<unsigned char>(bytes[i + k]);
    }
    for (size_t k = 0; k < 4; ++k) {
      // n input bytes give n + 1 digits, then padding: "f" becomes the group 0x660000, whose
      // digits 25 and 32 make "Zg==".
      out.push_back(k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3f] : '=');
    }
  }
  return out;
}

std::string TextField(std::string_view key, std::string_view bytes) {
  std::string out = "\"";
  out.append(key);
  out += "\":\"";
  bool valid = AppendEscaped(out, bytes);
  out += "\"";
  // The second field encodes the whole value, not just the replaced bytes, so a reader can restore
  // it from that field alone.
  if (!valid) {
    out += ",\"";
    out.append(key);
    out += "_base64\":\"" + Base64(bytes) + "\"";
  }
  return out;
}

std::string EncodeRecord(const Record& record) {
  std::string line =
      "{" + TextField("time", record.time) + "," + TextField("host", record.host) +
      ",\"pid\":" + std::to_string(record.pid) + "," + TextField("source", record.source) +
      ",\"registered\":" + (record.registered ? "true" : "false") +
      ",\"message_number\":" + std::to_string(record.message_number) + "," +
      TextField("type", EventTypeName(record.event_type)) + "," +
      TextField("message", record.message) + "," + TextField("record_id", record.record_id) + "}\n";
  return line;
}

}  // namespace vantorlib
