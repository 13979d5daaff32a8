// The file destination's form of a record: one line of JSON, as the
// journal.jsonl file holds it.  Pure functions over bytes: what
// a caller passes can never end the line, end a string early or be lost.
#ifndef VANTOR_VANTORLIB_FILE_JSON_LINES_H_
#define VANTOR_VANTORLIB_FILE_JSON_LINES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "vantorlib/common/record.h"

namespace vantorlib {

// The object, with a line feed after it.
std::string EncodeRecord(const Record& record);

// `"key":"text"` for bytes that are valid UTF-8.  Otherwise the readable
// text has U+FFFD for each byte that is not, and `,"key_base64":"..."`
// follows it with the raw bytes.
std::string TextField(std::string_view key, std::string_view bytes);

// Standard base64 (RFC 4648), padded.
std::string Base64(std::string_view bytes);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_FILE_JSON_LINES_H_
