// A record as syslog takes it: in RFC 5424 carrying everything the file
// does, in the local form what syslog's local socket reads everywhere.
#ifndef VANTOR_VANTORLIB_SYSLOG_SYSLOG_RECORD_H_
#define VANTOR_VANTORLIB_SYSLOG_SYSLOG_RECORD_H_

#include <cstdint>
#include <string>

#include "vantorlib/common/record.h"
#include "vantorlib/common/syslog_format.h"

namespace vantorlib {

// The syslog message, for the user facility, in `format`:
// - kLocal: "<PRI>TIME TAG[PID]: MESSAGE", the time as "Mmm dd hh:mm:ss"
//   (record.time), no host (the daemon adds its own), the tag the source as
//   far as a tag allows: 48 printable ASCII bytes, "_" for any other byte
//   and for ':', '[' and ']'.  No message number, type or registration.
// - kRfc5424: "<PRI>1 TIME HOST APP-NAME PID MSGID [vantor@32473 ...]
//   MESSAGE": the time as RFC 3339 (record.time), the message number as
//   MSGID, the source's exact bytes, the type, whether it is registered and
//   the record's identifier as structured data.  APP-NAME is the source as far as syslog allows (48
//   printable ASCII bytes, "_" for any other).
std::string EncodeSyslogRecord(const Record& record, SyslogFormat format);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_SYSLOG_SYSLOG_RECORD_H_
