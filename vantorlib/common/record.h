// One event record as the library holds it on its way to a destination,
// and the check both entry points make of the caller's values.
#ifndef VANTOR_VANTORLIB_COMMON_RECORD_H_
#define VANTOR_VANTORLIB_COMMON_RECORD_H_

#include <cstdint>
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
  // 32 lowercase hex digits, 128 random bits: the same in every copy that a
  // queue or a retry downstream makes, so a duplicate is known by it alone.
  std::string_view record_id;
};

// Whether a caller's values make a record: both texts present, a message
// number from 1 to 5 and one of the three event types.  What the texts
// hold is each destination's own check.
bool IsAcceptableRecord(const char* source_name, int32_t message_number, int32_t event_type,
                        const char* message_text);

// "error", "warning", "information"; "" for any other code.
std::string_view EventTypeName(int32_t event_type);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_COMMON_RECORD_H_
