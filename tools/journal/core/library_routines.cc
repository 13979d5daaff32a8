/*
 * Calls the library's two exports through pointers that are bound on demand. Each public method
 * binds its routine while the pointer is null, passes 8-bit copies of its texts and returns the
 * library's status. Bind opens the library if needed, looks up the name and, when either step
 * fails, stores the reason in failure_ and returns null, which the caller turns into an empty
 * result.
 */
#include "tools/journal/core/library_routines.h"

#include "platform/ansi_text.h"

namespace journal {

namespace {
constexpr int kFileNotFound = 53;
constexpr int kEntryPointNotFound = 453;
}  // namespace

std::string RunTimeError::Report() const {
  return "Run-time error '" + std::to_string(number_) + "':\n\n" + description_;
}

void* LibraryRoutines::Bind(const char* name) {
  // A failed open leaves library_ null, so the next call tries again.
  if (!library_) {
    library_ = loader_.Open(VANTOR_LIBRARY_FILE_WINDOW);
    if (!library_) {
      failure_.emplace(kFileNotFound, std::string("File not found: ") + VANTOR_LIBRARY_FILE_WINDOW);
      return nullptr;
    }
  }
  void* address = loader_.Find(library_, name);
  if (!address)
    failure_.emplace(kEntryPointNotFound, std::string("Can't find DLL entry point ") + name +
                                              " in " + VANTOR_LIBRARY_FILE_WINDOW);
  return address;
}

std::optional<int32_t> LibraryRoutines::CreateNewEventSource(std::u16string_view source_name) {
  if (!create_)
    create_ = reinterpret_cast<CreateNewEventSourceFn>(Bind(VANTOR_CREATE_SOURCE_EXPORT));
  if (!create_) return std::nullopt;
  // The routine takes a writable char*, so it gets a local copy that lives until the call returns.
  std::string name = platform::ToAnsi(source_name);
  return create_(name.data());
}

std::optional<int32_t> LibraryRoutines::WriteJournalRecord(std::u16string_view source_name,
                                                           int32_t message_number,
                                                           int32_t event_type,
                                                           std::u16string_view message_text) {
  if (!write_) write_ = reinterpret_cast<WriteJournalRecordFn>(Bind(VANTOR_WRITE_RECORD_EXPORT));
  if (!write_) return std::nullopt;
  // Copies that the library may overwrite; the window never reads them back.
  std::string source = platform::ToAnsi(source_name);
  std::string text = platform::ToAnsi(message_text);
  return write_(source.data(), message_number, event_type, text.data());
}

}  // namespace journal
