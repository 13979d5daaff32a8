// What the library stamps on a record itself where no log service does:
// the time and the host it was written on, and the identifier that tells a
// record's duplicates from a real repeat.
#ifndef VANTOR_VANTORLIB_COMMON_RECORD_STAMP_H_
#define VANTOR_VANTORLIB_COMMON_RECORD_STAMP_H_

#include <cstdint>
#include <string>

#include "vantorlib/common/record.h"
#include "vantorlib/common/status.h"

namespace vantorlib {

// What a destination needs stamped on a record beside what its service
// stamps itself.
enum class StampKind {
  // The process alone: journald stamps the time and the host itself.
  kProcess,
  // The process and the local time, as "Dec 24 07:15:41", the day padded
  // with a blank ("Dec  4 07:15:41"): syslog's local form, whose daemon puts
  // in its own host.
  kLocalTime,
  // The process, the time in UTC as RFC 3339 with milliseconds
  // (2026-12-22T10:48:07.009Z) and this machine's name ("" when it cannot be
  // had): the file, and syslog's RFC 5424 form.
  kUtcTimeAndHost,
};

// The texts that a stamped record's views point into.
struct StampTexts {
  std::string time;
  std::string host;
};

// Stamps `record` with the process, and with the time and the host as
// `kind` asks; its views then point into `*texts`, which must outlive it.
void StampRecord(StampKind kind, StampTexts* texts, Record* record);

// 128 bits from the system's random source as 32 lowercase hex digits into
// `id`.  No state is kept, so a forked child never repeats its parent's.
// Fails, with kGeneralFailure, only where the system gives no randomness.
Status NewRecordId(std::string* id);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_COMMON_RECORD_STAMP_H_
