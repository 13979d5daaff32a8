// The two exports on Linux: each checks what the caller passed, chooses the
// destination that the settings and the machine give (destination.h) and
// hands the call to it.
#include "contract/vantorlib.h"
#include "vantorlib/common/guarded.h"
#include "vantorlib/common/record.h"
#include "vantorlib/common/source_name.h"
#include "vantorlib/common/status.h"
#include "vantorlib/destination.h"
#include "vantorlib/settings.h"

#define VANTORLIB_EXPORT __attribute__((visibility("default")))

using namespace vantorlib;

extern "C" {

VANTORLIB_EXPORT int32_t VANTOR_CALL CreateNewEventSource(char* source_name) {
  return Guarded([&] {
    // The name is checked before anything is created, the home folder too.
    if (!source_name || !IsAcceptableSourceName(source_name, false)) return kInvalidParameter;
    Settings settings = ReadSettings();
    Destination destination;
    if (Status status = ChooseDestination(settings, &destination); status != kOk) return status;
    return RegisterSource(settings, destination, source_name);
  });
}

VANTORLIB_EXPORT int32_t VANTOR_CALL WriteJournalRecord(char* source_name, int32_t message_number,
                                                        int32_t event_type, char* message_text) {
  return Guarded([&] {
    if (!IsAcceptableRecord(source_name, message_number, event_type, message_text))
      return kInvalidParameter;
    Settings settings = ReadSettings();
    Destination destination;
    if (Status status = ChooseDestination(settings, &destination); status != kOk) return status;
    Record record;
    record.source = source_name;
    record.message_number = message_number;
    record.event_type = event_type;
    record.message = message_text;
    return WriteRecord(settings, destination, record);
  });
}

}  // extern "C"
