// One journal record as one line of JSON.  Pure functions over bytes: what
// a caller passes can never end the line, end a string early or be lost.
#ifndef VANTOR_VANTORLIB_FILE_JSON_LINES_H_
#define VANTOR_VANTORLIB_FILE_JSON_LINES_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vantorlib {

struct Record {
  std::string_view time;  // RFC 3339, UTC, milliseconds (syslog's local form: its own)
  std::string_view host;
  int64_t pid = 0;
  std::string_view source;
  bool registered = false;
  int32_t message_number = 0;
  int32_t event_type = 0;  // 1, 2 or 4
  std::string_view message;
};

// The object, with a line feed after it.
std::string EncodeRecord(const Record& record);

// `"key":"text"` for bytes that are valid UTF-8.  Otherwise the readable
// text has U+FFFD for each byte that is not, and `,"key_base64":"..."`
// follows it with the raw bytes.
std::string TextField(std::string_view key, std::string_view bytes);

// Standard base64 (RFC 4648), padded.
std::string Base64(std::string_view bytes);

// "error", "warning", "information"; "" for any other code.
std::string_view EventTypeName(int32_t event_type);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_FILE_JSON_LINES_H_
