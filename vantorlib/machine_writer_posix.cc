/*
 * Carries a record to the machine's log: it looks the source up in the registry, builds a Record
 * with the result, encodes it for the chosen destination and sends it. Both branches share the
 * lookup and differ in who supplies time and host.
 */
#include "vantorlib/machine_writer.h"

#include <unistd.h>

#include <string>

#include "vantorlib/journald/journald_native.h"
#include "vantorlib/common/log_socket.h"
#include "vantorlib/syslog/syslog_record.h"
#include "vantorlib/registry/machine_registry.h"
#include "vantorlib/common/record_stamp.h"
#include "vantorlib/common/status.h"

namespace vantorlib {

// Resolves the folder from the settings and hands over to the overload that takes a path.
int32_t RegisterMachineSource(const Settings& settings, const char* source_name) {
  return RegisterMachineSource(MachineRegistryPath(settings), source_name);
}

int32_t WriteMachineRecord(const Settings& settings, const Destination& destination,
                           const char* source_name, int32_t message_number, int32_t event_type,
                           const char* message_text) {
  bool registered = false;
  // A lookup that fails ends the call before anything is sent; a source that is merely not listed
  // goes on with registered false.
  if (int32_t status =
          IsMachineSourceRegistered(MachineRegistryPath(settings), source_name, &registered);
      status != kOk)
    return status;
  if (destination.kind == Destination::kJournal) {
    // The journal stamps the time and the host itself.
    Record record{"", "", getpid(), source_name, registered, message_number, event_type,
                  message_text};
    return SendToJournal(destination.socket, EncodeJournalRecord(record));
  }
  // The local form has no host: the daemon puts in its own.
  bool local = settings.syslog_format == SyslogFormat::kLocal;
  // Time and format must agree: the same setting picks the time text here and the layout in
  // EncodeSyslogRecord below.
  std::string time = local ? LocalSyslogTime() : CurrentTime(), host = local ? "" : HostName();
  Record record{time, host, getpid(), source_name, registered, message_number, event_type,
                message_text};
  return SendDatagram(destination.socket, EncodeSyslogRecord(record, settings.syslog_format));
}

}  // namespace vantorlib
