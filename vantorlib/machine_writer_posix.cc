#include "vantorlib/machine_writer.h"

#include <unistd.h>

#include <string>

#include "vantorlib/journal_native.h"
#include "vantorlib/log_socket.h"
#include "vantorlib/machine_log.h"
#include "vantorlib/machine_registry.h"
#include "vantorlib/record_stamp.h"
#include "vantorlib/status.h"

namespace vantorlib {

int32_t RegisterMachineSource(const char* source_name) {
  return RegisterMachineSource(MachineRegistryPath(), source_name);
}

int32_t WriteMachineRecord(const Destination& destination, SyslogFormat format,
                           const char* source_name, int32_t message_number, int32_t event_type,
                           const char* message_text) {
  bool registered = false;
  if (int32_t status = IsMachineSourceRegistered(MachineRegistryPath(), source_name, &registered);
      status != kOk)
    return status;
  if (destination.kind == Destination::kJournal) {
    // The journal stamps the time and the host itself.
    Record record{"", "", getpid(), source_name, registered, message_number, event_type,
                  message_text};
    return SendToJournal(destination.socket, EncodeJournalRecord(record));
  }
  // The local form has no host: the daemon puts in its own.
  bool local = format == SyslogFormat::kLocal;
  std::string time = local ? LocalSyslogTime() : CurrentTime(), host = local ? "" : HostName();
  Record record{time, host, getpid(), source_name, registered, message_number, event_type,
                message_text};
  return SendDatagram(destination.socket, EncodeSyslogRecord(record, format));
}

}  // namespace vantorlib
