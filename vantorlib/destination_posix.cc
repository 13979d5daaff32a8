#include <sys/stat.h>

#include <string>

#include "vantorlib/common/log_socket.h"
#include "vantorlib/common/record_stamp.h"
#include "vantorlib/common/status.h"
#include "vantorlib/destination.h"
#include "vantorlib/file/file_store.h"
#include "vantorlib/journald/journald_native.h"
#include "vantorlib/journald/journald_record.h"
#include "vantorlib/registry/machine_registry.h"
#include "vantorlib/syslog/syslog_record.h"

namespace vantorlib {

namespace {

// A socket, followed through links: /dev/log is often one.
bool IsSocket(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISSOCK(st.st_mode);
}

// Whether the source is in the machine-wide registry, which journald's and
// syslog's records both carry.
Status LookUpMachineRegistration(const Settings& settings, Record* record) {
  return IsMachineSourceRegistered(MachineRegistryPath(settings.vantorlib_home), record->source,
                                   &record->registered);
}

Status WriteJournaldRecord(const Settings& settings, const std::string& socket, Record record) {
  if (Status status = LookUpMachineRegistration(settings, &record); status != kOk) return status;
  return SendToJournald(socket, EncodeJournaldRecord(record));
}

Status WriteSyslogRecord(const Settings& settings, const std::string& socket, Record record) {
  if (settings.syslog_format == SyslogFormat::kUnknown) return kBadEnvironment;
  if (Status status = LookUpMachineRegistration(settings, &record); status != kOk) return status;
  return SendDatagram(socket, EncodeSyslogRecord(record, settings.syslog_format));
}

}  // namespace

Status ChooseDestination(const Settings& settings, Destination* chosen) {
  Surroundings around;
  around.setting = settings.destination;
  around.vantorlib_home_set = !settings.vantorlib_home.empty();
  // Looked at only when they decide something: a stat costs start-up time.
  if (around.setting.empty() && !around.vantorlib_home_set) {
    around.journald_socket = IsSocket(kJournaldSocket);
    around.syslog_socket = !around.journald_socket && IsSocket(kSyslogSocket);
  }
  return ChooseDestination(around, chosen);
}

Status RegisterSource(const Settings& settings, const Destination& destination,
                      const char* source_name) {
  switch (destination.kind) {
    case Destination::kFile: return RegisterFileSource(settings, source_name);
    case Destination::kJournald:
    case Destination::kSyslog:
      return RegisterMachineSource(MachineRegistryPath(settings.vantorlib_home), source_name);
  }
  return kGeneralFailure;
}

Status WriteRecord(const Settings& settings, const Destination& destination, Record record) {
  // Made here, before any queue the record may wait in on its way, so that
  // every copy a daemon sends again carries the same identifier.  syslog's
  // local form has no place for one, so it never fails for want of one.
  std::string id;
  bool local_syslog =
      destination.kind == Destination::kSyslog && settings.syslog_format == SyslogFormat::kLocal;
  if (!local_syslog) {
    if (Status status = NewRecordId(&id); status != kOk) return status;
  }
  record.record_id = id;
  StampTexts texts;
  StampRecord(destination.kind == Destination::kJournald ? StampKind::kProcess
              : local_syslog                             ? StampKind::kLocalTime
                                                         : StampKind::kUtcTimeAndHost,
              &texts, &record);
  switch (destination.kind) {
    case Destination::kFile: return WriteFileRecord(settings, record);
    case Destination::kJournald: return WriteJournaldRecord(settings, destination.socket, record);
    case Destination::kSyslog: return WriteSyslogRecord(settings, destination.socket, record);
  }
  return kGeneralFailure;
}

}  // namespace vantorlib
