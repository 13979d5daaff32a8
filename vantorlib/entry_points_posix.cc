// The two exports on systems without an event log: a registry of sources
// and a JSON Lines journal in the library's home folder.
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "contract/vantorlib.h"
#include "vantorlib/guarded.h"
#include "vantorlib/home_folder.h"
#include "vantorlib/record_encoding.h"
#include "vantorlib/source_name.h"
#include "vantorlib/status.h"
#include "vantorlib/store.h"

#define VANTORLIB_EXPORT __attribute__((visibility("default")))

namespace {

using namespace vantorlib;

std::string CurrentTime() {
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
