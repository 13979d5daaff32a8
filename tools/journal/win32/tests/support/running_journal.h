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
  explicit RunningJournal(const harness::Sandbox& sandbox)
      : process_(sandbox.tool_path(), "", sandbox.folder() + "\\work") {
    bool shown = WaitUntil([&] {
      for (HWND w : TopLevelWindows(process_.id(), L"VantorJournalWindow"))
        if (TextOf(w) == kCaption) window_ = w;
      return window_ != nullptr;
    });
    if (!shown) ADD_FAILURE() << "no window captioned \"Vantor Event Logging\" appeared";
    Identify();
  }

  HWND window() const { return window_; }
  harness::StartedProcess& process() { return process_; }

  HWND source_name = nullptr, event_desc = nullptr, event_id = nullptr, event_level = nullptr;
  HWND create_source = nullptr, log_event = nullptr, exit = nullptr, status_bar = nullptr;
  std::vector<HWND> labels;  // in the order of the window's controls

  HWND Label(const wchar_t* caption) const {
    for (HWND l : labels)
      if (TextOf(l) == caption) return l;
    return nullptr;
  }

  HWND Focus() const {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info);
    return info.hwndFocus;
  }

  // Brings the window to the front, as a person's click on it would.
  void Activate() {
    SetForegroundWindow(window_);
    WaitUntil([&] { return GetForegroundWindow() == window_; });
  }

  // Presses a key and waits for the focus to leave the control that had
  // it; false if it stayed.
  bool PressAndWaitForTheFocusToMove(WORD vk, WORD modifier = 0) {
    HWND before = Focus();
    Press(vk, modifier);
    return WaitUntil([&] { return Focus() != before; });
  }

  // Moves the focus with Tab to `control`.
  void TabTo(HWND control) {
    Activate();
    for (int i = 0; i < 8 && Focus() != control; ++i) PressAndWaitForTheFocusToMove(VK_TAB);
    ASSERT_EQ(Focus(), control);
  }

  void TypeInto(HWND field, std::u16string_view text) {
    TabTo(field);
    std::wstring expected = TextOf(field);
    for (char16_t c : text) {
      if (c == u'\n')
        expected += L"\r\n";
      else
        expected += static_cast<wchar_t>(c);
    }
    Type(text);
    ASSERT_TRUE(WaitUntil([&] { return TextOf(field) == expected; }))
        << "typed text did not arrive: \"" << Utf8(TextOf(field)) << "\"";
  }

  // Puts `text` in the field at once, as a paste does: typed, a text of
  // tens of thousands of characters would outlast the test's patience.
  void PasteInto(HWND field, std::u16string_view text) {
    TabTo(field);
    const std::wstring wide(text.begin(), text.end());
    DWORD_PTR result = 0;
    SendMessageTimeoutW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()),
                        SMTO_ABORTIFHUNG, 5000, &result);
    ASSERT_TRUE(WaitUntil([&] { return TextOf(field) == wide; })) << "pasted text did not arrive";
  }

  // Chooses a list's item with the arrow keys.
  void Choose(HWND list, int position) {
    TabTo(list);
    auto selected = [&] { return static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0)); };
    for (int i = 0; i < 8 && selected() != position; ++i) {
      int before = selected();
      Press(position > before ? VK_DOWN : VK_UP);
      WaitUntil([&] { return selected() != before; });
    }
    ASSERT_EQ(selected(), position);
  }

  std::optional<MessageBoxSeen> MessageBoxShown(uint32_t timeout_ms = kTimeoutMs) {
    std::vector<HWND> boxes;
    if (!WaitUntil(
            [&] {
              boxes = TopLevelWindows(process_.id(), L"#32770");
              return !boxes.empty();
            },
            timeout_ms))
      return std::nullopt;
    EXPECT_EQ(boxes.size(), 1u);
    return Look(boxes[0]);
  }

  // Clicks a button and waits until the window answers: a message box, or
  // a new status line.
  std::optional<MessageBoxSeen> ClickAndWait(HWND button) {
    std::wstring status = TextOf(status_bar);
    Activate();
    Click(button);
    std::optional<MessageBoxSeen> box;
    bool answered = WaitUntil([&] {
      if (!TopLevelWindows(process_.id(), L"#32770").empty()) return true;
      return TextOf(status_bar) != status;
    });
    EXPECT_TRUE(answered) << "the click had no visible effect";
    if (!TopLevelWindows(process_.id(), L"#32770").empty()) box = MessageBoxShown();
    return box;
  }

  // The button a table's click stands for.
  HWND ButtonFor(journal_test::Click click) const {
    return click == journal_test::Click::kCreateSource ? create_source : log_event;
  }
  std::optional<MessageBoxSeen> ClickAndWait(journal_test::Click click) {
    return ClickAndWait(ButtonFor(click));
  }

  // Clicks Exit and waits for the end of the program: its exit code, or
  // none if it did not end.
  std::optional<uint32_t> ClickExitAndWait() {
    Activate();
    Click(exit);
    return process_.WaitForExit(kTimeoutMs);
  }

  void CloseMessageBox(const MessageBoxSeen& box) {
    Click(box.ok);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box.window) || !IsWindowVisible(box.window); }))
        << "the message box did not close";
  }

 private:
  void Identify() {
    std::vector<HWND> edits, combos;
    for (HWND child : Children(window_)) {
      std::wstring cls = ClassOf(child), text = TextOf(child);
      if (cls == L"Button") {
        if (text == L"Create Source") create_source = child;
        if (text == L"Log event") log_event = child;
        if (text == L"Exit") exit = child;
      } else if (cls == L"Edit" && GetParent(child) == window_) {
        ((StyleOf(child) & ES_MULTILINE) ? event_desc : source_name) = child;
      } else if (cls == L"ComboBox") {
        combos.push_back(child);
      } else if (cls == L"Static") {
        if (StyleOf(child) & WS_BORDER)
          status_bar = child;
        else
          labels.push_back(child);
      }
    }
    // The upper list is the message number, the lower one the severity.
    if (combos.size() == 2) {
      RECT a, b;
      GetWindowRect(combos[0], &a);
      GetWindowRect(combos[1], &b);
      if (a.top > b.top) std::swap(combos[0], combos[1]);
      event_id = combos[0];
      event_level = combos[1];
    }
    ASSERT_TRUE(source_name && event_desc && event_id && event_level && create_source &&
                log_event && exit && status_bar)
        << "a control is missing";
  }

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
