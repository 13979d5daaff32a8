// What the library stamps on a record itself where no log service does:
// the time and the host it was written on, and the identifier that tells a
// record's duplicates from a real repeat.
#ifndef VANTOR_VANTORLIB_COMMON_RECORD_STAMP_H_
#define VANTOR_VANTORLIB_COMMON_RECORD_STAMP_H_

#include <cstdint>
#include <string>

namespace vantorlib {

// Now, in UTC, as RFC 3339 with milliseconds: 2026-12-22T10:48:07.009Z.
std::string CurrentTime();

// Now, in local time, as the local form of syslog writes it: "Dec 24
// 07:15:41", the day padded with a blank ("Dec  4 07:15:41").
std::string LocalSyslogTime();

// This machine's name; "" when it cannot be had.
std::string HostName();

// 128 bits from the system's random source as 32 lowercase hex digits into
// `id`.  No state is kept, so a forked child never repeats its parent's.
// A status: the general failure only where the system gives no randomness.
int32_t NewRecordId(std::string* id);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_COMMON_RECORD_STAMP_H_
