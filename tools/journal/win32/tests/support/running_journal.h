// journal.exe started for real beside a sandbox's test library, and its
// window's controls found by what a person sees of them (class, caption,
// style, place), never by the ids the program gives them: the tests drive
// the window with the system's own keyboard and mouse input and read what
// it shows.
#ifndef VANTOR_TOOLS_JOURNAL_WIN32_TESTS_SUPPORT_RUNNING_JOURNAL_H_
#define VANTOR_TOOLS_JOURNAL_WIN32_TESTS_SUPPORT_RUNNING_JOURNAL_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/sandbox.h"
#include "tests/harness/started_process.h"
#include "tools/journal/core/tests/click_cases.h"
#include "tools/journal/win32/tests/support/input.h"
#include "tools/journal/win32/tests/support/on_screen.h"

namespace journal_win32_test {

inline constexpr wchar_t kCaption[] = L"Vantor Event Logging";
inline constexpr wchar_t kSourceTooShort[] = L"Source Name must be > 4 chars long";
inline constexpr wchar_t kDescTooShort[] = L"Event Description must be > 10 chars long";

class RunningJournal {
 public:
  explicit RunningJournal(const harness::Sandbox& sandbox);

  HWND window() const { return window_; }
  harness::StartedProcess& process() { return process_; }

  HWND source_name = nullptr, event_desc = nullptr, event_id = nullptr, event_level = nullptr;
  HWND create_source = nullptr, log_event = nullptr, exit = nullptr, status_bar = nullptr;
  std::vector<HWND> labels;  // in the order of the window's controls

  // The label with this caption, or null.
  HWND Label(const wchar_t* caption) const;

  // The control that has the keyboard focus.
  HWND Focus() const;

  // Brings the window to the front, as a person's click on it would.
  void Activate();

  // Presses a key and waits for the focus to leave the control that had
  // it; false if it stayed.
  bool PressAndWaitForTheFocusToMove(WORD vk, WORD modifier = 0);

  // Moves the focus with Tab to `control`.
  void TabTo(HWND control);

  // Types `text` into the field, a line feed as the Enter key, and waits
  // for it to arrive.
  void TypeInto(HWND field, std::u16string_view text);

  // Puts `text` in the field at once, as a paste does: typed, a text of
  // tens of thousands of characters would outlast the test's patience.
  void PasteInto(HWND field, std::u16string_view text);

  // Chooses a list's item with the arrow keys.
  void Choose(HWND list, int position);

  // The program's one message box, once it shows.
  std::optional<MessageBoxSeen> MessageBoxShown(uint32_t timeout_ms = kTimeoutMs);

  // Clicks a button and waits until the window answers: a message box, or
  // a new status line.
  std::optional<MessageBoxSeen> ClickAndWait(HWND button);

  // The button a table's click stands for, and a click of it.
  HWND ButtonFor(journal_test::Click click) const;
  std::optional<MessageBoxSeen> ClickAndWait(journal_test::Click click);

  // Clicks Exit and waits for the end of the program: its exit code, or
  // none if it did not end.
  std::optional<uint32_t> ClickExitAndWait();

  // Clicks the box's OK and waits for it to go.
  void CloseMessageBox(const MessageBoxSeen& box);

 private:
  void Identify();

  harness::StartedProcess process_;
  HWND window_ = nullptr;
};

// A sandbox with the full test library for the case's own program.
class JournalWindowTest : public ::testing::Test {
 protected:
  harness::Sandbox sandbox_{"journal", harness::TestLibrary::kFull};
};

}  // namespace journal_win32_test

#endif  // VANTOR_TOOLS_JOURNAL_WIN32_TESTS_SUPPORT_RUNNING_JOURNAL_H_
