// The two exports on Linux: the record goes to the systemd journal, to
// syslog or to the JSON Lines journal in the library's home folder, as
// destination.h chooses; the file keeps its own registry of sources, the
// machine's log a machine-wide one.
#include <unistd.h>

#include <string>

#include "contract/vantorlib.h"
#include "vantorlib/destination.h"
#include "vantorlib/common/guarded.h"
#include "vantorlib/file/home_folder.h"
#include "vantorlib/machine_writer.h"
#include "vantorlib/file/json_lines.h"
#include "vantorlib/common/record_stamp.h"
#include "vantorlib/settings.h"
#include "vantorlib/common/source_name.h"
#include "vantorlib/common/status.h"
#include "vantorlib/file/file_store.h"

#define VANTORLIB_EXPORT __attribute__((visibility("default")))

namespace {

using namespace vantorlib;

// The home folder, made when missing, open and checked: once a call.
int32_t OpenHomeFolder(const Settings& settings, HomeFolder* home) {
  std::string path = HomeFolderPath(settings);
  int32_t status = home->Open(path);
  if (status != kPathNotFound) return status;
  if ((status = MakeHomeFolder(path)) != kOk) return status;
  return home->Open(path);
}

bool IsEventType(int32_t code) {
  return code == VANTOR_TYPE_ERROR || code == VANTOR_TYPE_WARNING ||
         code == VANTOR_TYPE_INFORMATION;
}

}  // namespace

extern "C" {

VANTORLIB_EXPORT int32_t VANTOR_CALL CreateNewEventSource(char* source_name) {
  return Guarded([&] {
    // The name is checked before anything is created, the home folder too.
    if (!source_name || !IsAcceptableSourceName(source_name, false)) return kInvalidParameter;
    Settings settings = ReadSettings();
    Destination destination;
    if (int32_t status = ChooseDestination(settings, &destination); status != kOk) return status;
    if (destination.kind != Destination::kFile)
      return RegisterMachineSource(settings, source_name);
    HomeFolder home;
    if (int32_t status = OpenHomeFolder(settings, &home); status != kOk) return status;
    return RegisterSource(home, source_name);
  });
}

VANTORLIB_EXPORT int32_t VANTOR_CALL WriteJournalRecord(char* source_name, int32_t message_number,
                                                        int32_t event_type, char* message_text) {
  return Guarded([&] {
    if (!source_name || !message_text || message_number < VANTOR_MESSAGE_MIN ||
        message_number > VANTOR_MESSAGE_MAX || !IsEventType(event_type))
      return kInvalidParameter;
    Settings settings = ReadSettings();
    Destination destination;
    if (int32_t status = ChooseDestination(settings, &destination); status != kOk) return status;
    if (destination.kind == Destination::kSyslog && settings.syslog_format == SyslogFormat::kUnknown)
      return kBadEnvironment;
    if (destination.kind != Destination::kFile)
      return WriteMachineRecord(settings, destination, source_name, message_number, event_type,
                                message_text);
    HomeFolder home;
    if (int32_t status = OpenHomeFolder(settings, &home); status != kOk) return status;
    bool registered = false;
    if (int32_t status = IsSourceRegistered(home, source_name, &registered); status != kOk)
      return status;
    std::string time = CurrentTime(), host = HostName();
    Record record{time, host, getpid(), source_name, registered, message_number, event_type,
                  message_text};
    return AppendRecord(home, EncodeRecord(record), settings.rotation);
  });
}

}  // extern "C"
