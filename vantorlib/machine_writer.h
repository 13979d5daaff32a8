// The entry points' work when records go to the machine's log: the record
// to the journal or to syslog, the source to the machine-wide registry.
#ifndef VANTOR_VANTORLIB_MACHINE_WRITER_H_
#define VANTOR_VANTORLIB_MACHINE_WRITER_H_

#include <cstdint>

#include "vantorlib/destination.h"

namespace vantorlib {

// Registers an accepted source name.  A status.
int32_t RegisterMachineSource(const char* source_name);

// Writes a record whose values are checked already to `destination`, the
// journal or syslog, the latter in `format`.  A status.
int32_t WriteMachineRecord(const Destination& destination, SyslogFormat format,
                           const char* source_name, int32_t message_number, int32_t event_type,
                           const char* message_text);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_MACHINE_WRITER_H_
