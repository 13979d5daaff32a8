// syslog's facility and severity, which journald and syslog both carry: a
// record reads as the same level in journalctl -p and in a syslog filter,
// whichever of the two it went to.
#ifndef VANTOR_VANTORLIB_COMMON_SYSLOG_PRIORITY_H_
#define VANTOR_VANTORLIB_COMMON_SYSLOG_PRIORITY_H_

#include <cstdint>

namespace vantorlib {

// The facility of every record the library sends, syslog's "user".
inline constexpr int kUserFacility = 1;

// syslog's severity, which journald's PRIORITY shares: 3, 4 or 6.
int SeverityOf(int32_t event_type);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_COMMON_SYSLOG_PRIORITY_H_
