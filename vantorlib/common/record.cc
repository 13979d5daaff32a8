/*
 * Checks a caller's values and names the event types; the check asks the naming switch, so a type
 * is accepted exactly when it has a name.
 */
#include "vantorlib/common/record.h"

#include "contract/vantorlib.h"

namespace vantorlib {

bool IsAcceptableRecord(const char* source_name, int32_t message_number, int32_t event_type,
                        const char* message_text) {
  // The range includes both ends.
  return source_name && message_text && message_number >= VANTOR_MESSAGE_MIN &&
         message_number <= VANTOR_MESSAGE_MAX && !EventTypeName(event_type).empty();
}

std::string_view EventTypeName(int32_t event_type) {
  switch (event_type) {
    case VANTOR_TYPE_ERROR: return "error";
    case VANTOR_TYPE_WARNING: return "warning";
    case VANTOR_TYPE_INFORMATION: return "information";
    default: return "";
  }
}

}  // namespace vantorlib
