// A record as the machine's log services take it: the journal's fields and
// the syslog message, in RFC 5424 carrying everything the file does, in the
// local form what syslog's local socket reads everywhere.
#ifndef VANTOR_VANTORLIB_SYSLOG_SYSLOG_RECORD_H_
#define VANTOR_VANTORLIB_SYSLOG_SYSLOG_RECORD_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "vantorlib/destination.h"
#include "vantorlib/file/json_lines.h"

namespace vantorlib {

// The journal's MESSAGE_ID for a message number from 1 to 5, the key of its
// catalog entry; "" for any other number.
std::string_view MessageId(int32_t message_number);

// syslog's severity, which the journal's PRIORITY shares: 3, 4 or 6.
int SeverityOf(int32_t event_type);

// The record in the journal's native protocol.
std::string EncodeJournalRecord(const Record& record);

// The syslog message, for the user facility, in `format`:
// - kLocal: "<PRI>TIME TAG[PID]: MESSAGE", the time as "Mmm dd hh:mm:ss"
//   (record.time), no host (the daemon adds its own), the tag the source as
//   far as a tag allows: 48 printable ASCII bytes, "_" for any other byte
//   and for ':', '[' and ']'.  No message number, type or registration.
// - kRfc5424: "<PRI>1 TIME HOST APP-NAME PID MSGID [vantor@32473 ...]
//   MESSAGE": the time as RFC 3339 (record.time), the message number as
//   MSGID, the source's exact bytes, the type and whether it is registered
//   as structured data.  APP-NAME is the source as far as syslog allows (48
//   printable ASCII bytes, "_" for any other).
std::string EncodeSyslogRecord(const Record& record, SyslogFormat format);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_SYSLOG_SYSLOG_RECORD_H_
