// The library's two exports as the window declares them: routines of
// "vantorlib.dll", each bound by name on its own first call; the library
// is loaded by the first call of either and stays loaded until the program
// ends.  Texts go over as temporary 8-bit copies with a terminating NUL.
// When the library or a routine cannot be bound, the call gives no status
// and the run-time error says why.
#ifndef VANTOR_TOOLS_JOURNAL_CORE_LIBRARY_ROUTINES_H_
#define VANTOR_TOOLS_JOURNAL_CORE_LIBRARY_ROUTINES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "contract/vantorlib.h"
#include "platform/dynamic_library.h"

namespace journal {

// The run-time error when the library or a routine cannot be bound: nothing
// in the window handles it, so it ends the program with its report.
class RunTimeError {
 public:
  RunTimeError(int number, std::string description)
      : number_(number), description_(std::move(description)) {}
  int number() const { return number_; }
  const std::string& description() const { return description_; }
  // The report a person sees, naming the file or the routine.
  std::string Report() const;

 private:
  int number_;
  std::string description_;
};

class LibraryRoutines {
 public:
  explicit LibraryRoutines(platform::LibraryLoader& loader) : loader_(loader) {}

  // The library's status, or nothing when it could not be called.
  std::optional<int32_t> CreateNewEventSource(std::u16string_view source_name);
  std::optional<int32_t> WriteJournalRecord(std::u16string_view source_name, int32_t message_number,
                                            int32_t event_type, std::u16string_view message_text);

  // Why the last call gave no status.
  const std::optional<RunTimeError>& failure() const { return failure_; }

 private:
  void* Bind(const char* name);

  platform::LibraryLoader& loader_;
  platform::LibraryHandle library_ = nullptr;
  CreateNewEventSourceFn create_ = nullptr;
  WriteJournalRecordFn write_ = nullptr;
  std::optional<RunTimeError> failure_;
};

}  // namespace journal

#endif  // VANTOR_TOOLS_JOURNAL_CORE_LIBRARY_ROUTINES_H_
