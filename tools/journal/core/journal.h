// What the window decides when it is clicked: the length checks and their
// order, the buffers, the list mappings, the library calls and the status
// texts.  A view hands in the controls' texts and selections and is told
// to warn, to update the status line, or to end with a run-time error.
#ifndef VANTOR_TOOLS_JOURNAL_CORE_JOURNAL_H_
#define VANTOR_TOOLS_JOURNAL_CORE_JOURNAL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/journal/core/fixed_buffer.h"
#include "tools/journal/core/library_routines.h"

namespace journal {

// What the core asks of a view.
class JournalView {
 public:
  virtual ~JournalView() = default;
  // A modal message box: exclamation icon, one OK button, caption "journal".
  virtual void ShowWarning(std::u16string_view text) = 0;
  // StatusUpdate: the status line's caption, repainted at once.
  virtual void StatusUpdate(std::u16string_view text) = 0;
  // The library or a routine could not be bound: nothing in the window
  // handles that, so the view reports it and ends the program.  The click
  // that ran into it does nothing more.
  virtual void EndWithRunTimeError(const RunTimeError& error) = 0;
};

// The exit code of a program ended by a run-time error, the same from
// every view, so that a script that started the window can tell that end
// from Exit's 0.
inline constexpr int kRunTimeErrorExitCode = 1;

inline constexpr std::u16string_view kAppTitle = u"journal";
inline constexpr std::u16string_view kSourceTooShort = u"Source Name must be > 4 chars long";
inline constexpr std::u16string_view kDescTooShort = u"Event Description must be > 10 chars long";
// A NUL would end the text where the library reads it, so a shortened text
// would go on; the click is refused with one of these in the message box,
// as a too-short text is.
inline constexpr std::u16string_view kSourceHasNul =
    u"Source Name must not contain a NUL character";
inline constexpr std::u16string_view kDescHasNul =
    u"Event Description must not contain a NUL character";

// The message number for a position of EventID, and the event type code
// for a position of EventLevel (0 when it has no selection).
int32_t MessageNumberForSelection(int position);
int32_t EventTypeForSelection(int position);

// The name in the status line is set apart as a bidi isolate, invisible,
// which nothing in the name can end early.
std::u16string CreateSourceStatusText(int32_t status, std::u16string_view source_name);
std::u16string LogEventStatusText(int32_t status);

class Journal {
 public:
  Journal(JournalView& view, LibraryRoutines& library) : view_(view), library_(library) {}

  // Click of CreateSource.
  void CreateSource(std::u16string_view source_name);

  // Click of the Log event button.
  void LogEvent(std::u16string_view source_name, std::u16string_view description,
                int event_id_position, int event_level_position);

 private:
  JournalView& view_;
  LibraryRoutines& library_;
  FixedBuffer source_buffer_{kSourceBufferLength};
  FixedBuffer desc_buffer_{kDescBufferLength};
};

}  // namespace journal

#endif  // VANTOR_TOOLS_JOURNAL_CORE_JOURNAL_H_
