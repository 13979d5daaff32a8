#include "vantorlib/machine_writer.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "vantorlib/journal_native.h"
#include "vantorlib/log_socket.h"
#include "vantorlib/machine_log.h"
#include "vantorlib/machine_registry.h"
#include "vantorlib/status.h"

namespace vantorlib {

namespace {

// RFC 3339 in UTC with milliseconds, as syslog's TIMESTAMP.
std::string UtcNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm utc{};
  gmtime_r(&now.tv_sec, &utc);
  char text[64];
  snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
           utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
           static_cast<int>(now.tv_nsec / 1000000));
  return text;
}

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace

int32_t RegisterMachineSource(const char* source_name) {
  return RegisterMachineSource(MachineRegistryPath(), source_name);
}

int32_t WriteMachineRecord(const Destination& destination, const char* source_name,
                           int32_t message_number, int32_t event_type, const char* message_text) {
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
  std::string time = UtcNow(), host = HostName();
  Record record{time, host, getpid(), source_name, registered, message_number, event_type,
                message_text};
  return SendDatagram(destination.socket, EncodeSyslogRecord(record));
}

}  // namespace vantorlib
