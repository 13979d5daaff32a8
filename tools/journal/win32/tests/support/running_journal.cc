#include "tools/journal/win32/tests/support/running_journal.h"

#include <utility>

namespace journal_win32_test {

RunningJournal::RunningJournal(const harness::Sandbox& sandbox)
    : process_(sandbox.tool_path(), "", sandbox.folder() + "\\work") {
  bool shown = WaitUntil([&] {
    for (HWND w : TopLevelWindows(process_.id(), L"VantorJournalWindow"))
      if (TextOf(w) == kCaption) window_ = w;
    return window_ != nullptr;
  });
  if (!shown) ADD_FAILURE() << "no window captioned \"Vantor Event Logging\" appeared";
  Identify();
}

HWND RunningJournal::Label(const wchar_t* caption) const {
  for (HWND l : labels)
    if (TextOf(l) == caption) return l;
  return nullptr;
}

HWND RunningJournal::Focus() const {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info);
  return info.hwndFocus;
}

void RunningJournal::Activate() {
  SetForegroundWindow(window_);
  WaitUntil([&] { return GetForegroundWindow() == window_; });
}

bool RunningJournal::PressAndWaitForTheFocusToMove(WORD vk, WORD modifier) {
  HWND before = Focus();
  Press(vk, modifier);
  return WaitUntil([&] { return Focus() != before; });
}

void RunningJournal::TabTo(HWND control) {
  Activate();
  for (int i = 0; i < 8 && Focus() != control; ++i) PressAndWaitForTheFocusToMove(VK_TAB);
  ASSERT_EQ(Focus(), control);
}

void RunningJournal::TypeInto(HWND field, std::u16string_view text) {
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

void RunningJournal::PasteInto(HWND field, std::u16string_view text) {
  TabTo(field);
  const std::wstring wide(text.begin(), text.end());
  DWORD_PTR result = 0;
  SendMessageTimeoutW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()),
                      SMTO_ABORTIFHUNG, 5000, &result);
  ASSERT_TRUE(WaitUntil([&] { return TextOf(field) == wide; })) << "pasted text did not arrive";
}

void RunningJournal::Choose(HWND list, int position) {
  TabTo(list);
  auto selected = [&] { return static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0)); };
  for (int i = 0; i < 8 && selected() != position; ++i) {
    int before = selected();
    Press(position > before ? VK_DOWN : VK_UP);
    WaitUntil([&] { return selected() != before; });
  }
  ASSERT_EQ(selected(), position);
}

std::optional<MessageBoxSeen> RunningJournal::MessageBoxShown(uint32_t timeout_ms) {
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

std::optional<MessageBoxSeen> RunningJournal::ClickAndWait(HWND button) {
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

HWND RunningJournal::ButtonFor(journal_test::Click click) const {
  return click == journal_test::Click::kCreateSource ? create_source : log_event;
}

std::optional<MessageBoxSeen> RunningJournal::ClickAndWait(journal_test::Click click) {
  return ClickAndWait(ButtonFor(click));
}

std::optional<uint32_t> RunningJournal::ClickExitAndWait() {
  Activate();
  Click(exit);
  return process_.WaitForExit(kTimeoutMs);
}

void RunningJournal::CloseMessageBox(const MessageBoxSeen& box) {
  Click(box.ok);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box.window) || !IsWindowVisible(box.window); }))
      << "the message box did not close";
}

void RunningJournal::Identify() {
  std::vector<HWND> combos;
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
  ASSERT_TRUE(source_name && event_desc && event_id && event_level && create_source && log_event &&
              exit && status_bar)
      << "a control is missing";
}

}  // namespace journal_win32_test
