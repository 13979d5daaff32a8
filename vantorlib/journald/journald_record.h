// A record as journald takes it: the fields of the native protocol, the
// syslog ones that journalctl shows and the library's own VANTOR_* fields.
#ifndef VANTOR_VANTORLIB_JOURNALD_JOURNALD_RECORD_H_
#define VANTOR_VANTORLIB_JOURNALD_JOURNALD_RECORD_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "vantorlib/common/record.h"

namespace vantorlib {

// journald's MESSAGE_ID for a message number from 1 to 5, the key of its
// catalog entry; "" for any other number.
std::string_view MessageId(int32_t message_number);

std::string EncodeJournaldRecord(const Record& record);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_JOURNALD_JOURNALD_RECORD_H_
