// The two exports on Linux: the record goes to the systemd journal, to
// syslog or to the JSON Lines journal in the library's home folder, as
// destination.h chooses; the file keeps its own registry of sources, the
// machine's log a machine-wide one.
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "contract/vantorlib.h"
#include "vantorlib/destination.h"
#include "vantorlib/guarded.h"
#include "vantorlib/home_folder.h"
#include "vantorlib/machine_writer.h"
#include "vantorlib/record_encoding.h"
#include "vantorlib/source_name.h"
#include "vantorlib/status.h"
#include "vantorlib/store.h"

#define VANTORLIB_EXPORT __attribute__((visibility("default")))

namespace {

using namespace vantorlib;

// The calendar of <chrono> rather than gmtime_r, which would first read the
// time zone's file for nothing: UTC is all that is written.
std::string CurrentTime() {
  using namespace std::chrono;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  sys_seconds seconds_now{seconds{now.tv_sec}};
  sys_days day = floor<days>(seconds_now);
  year_month_day date{day};
  hh_mm_ss time{seconds_now - day};
  char text[64];
  snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
           static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
           static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
           static_cast<int>(time.seconds().count()), static_cast<int>(now.tv_nsec / 1000000));
  return text;
}

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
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
    Destination destination;
    if (int32_t status = ChooseDestination(&destination); status != kOk) return status;
    if (destination.kind != Destination::kFile) return RegisterMachineSource(source_name);
    std::string home = HomeFolderPath();
    if (int32_t status = MakeHomeFolder(home); status != kOk) return status;
    return RegisterSource(home, source_name);
  });
}

VANTORLIB_EXPORT int32_t VANTOR_CALL WriteJournalRecord(char* source_name, int32_t message_number,
                                                        int32_t event_type, char* message_text) {
  return Guarded([&] {
    if (!source_name || !message_text || message_number < VANTOR_MESSAGE_MIN ||
        message_number > VANTOR_MESSAGE_MAX || !IsEventType(event_type))
      return kInvalidParameter;
    Destination destination;
    if (int32_t status = ChooseDestination(&destination); status != kOk) return status;
    if (destination.kind != Destination::kFile)
      return WriteMachineRecord(destination, source_name, message_number, event_type,
                                message_text);
    std::string home = HomeFolderPath();
    if (int32_t status = MakeHomeFolder(home); status != kOk) return status;
    bool registered = false;
    if (int32_t status = IsSourceRegistered(home, source_name, &registered); status != kOk)
      return status;
    std::string time = CurrentTime(), host = HostName();
    Record record{time, host, getpid(), source_name, registered, message_number, event_type,
                  message_text};
    return AppendRecord(home, EncodeRecord(record));
  });
}

}  // extern "C"
