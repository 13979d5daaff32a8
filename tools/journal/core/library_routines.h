// The library's two exports as the window declares them: routines of
// "vantorlib.dll", each bound by name on its own first call; the library
// is loaded by the first call of either and stays loaded until the program
// ends.  Texts go over as temporary 8-bit copies with a terminating NUL.
#ifndef VANTOR_TOOLS_JOURNAL_CORE_LIBRARY_ROUTINES_H_
#define VANTOR_TOOLS_JOURNAL_CORE_LIBRARY_ROUTINES_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "contract/vantorlib.h"
#include "platform/dynamic_library.h"

namespace journal {

// The run-time error when the library or a routine cannot be bound: nothing
// in the window handles it, so it ends the program with its report.
class RunTimeError : public std::runtime_error {
 public:
  RunTimeError(int number, const std::string& description);
  int number() const { return number_; }
  // The report a person sees, naming the file or the routine.
  std::string Report() const;

 private:
  int number_;
};

class LibraryRoutines {
 public:
  explicit LibraryRoutines(platform::LibraryLoader& loader) : loader_(loader) {}

  int32_t CreateNewEventSource(std::u16string_view source_name);
  int32_t WriteJournalRecord(std::u16string_view source_name, int32_t message_number,
                             int32_t event_type, std::u16string_view message_text);

 private:
  void* Bind(const char* name);

  platform::LibraryLoader& loader_;
  platform::LibraryHandle library_ = nullptr;
  CreateNewEventSourceFn create_ = nullptr;
  WriteJournalRecordFn write_ = nullptr;
};

}  // namespace journal

#endif  // VANTOR_TOOLS_JOURNAL_CORE_LIBRARY_ROUTINES_H_
