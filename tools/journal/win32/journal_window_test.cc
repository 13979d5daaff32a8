// journal.exe run for real beside the test library, on a virtual display:
// what a person sees in the window and its message boxes, what typing,
// choosing and clicking do, what the library was called with, and how the
// program ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ansi_text.h"
#include "tests/harness/case_name.h"
#include "tests/harness/event_log_trace.h"
#include "tests/harness/sandbox.h"
#include "tests/harness/started_process.h"
#include "tools/journal/core/tests/grapheme_cases.h"

namespace {

using harness::Call;
using harness::Created;
using harness::Loaded;
using harness::TestLibrary;
using harness::Written;

// The title-bar text. RunningJournal takes a window for the program's own only if its text equals
// this exactly, so a changed title fails each test that starts the program, not just one about
// captions.
constexpr wchar_t kCaption[] = L"Vantor Event Logging";
// Texts are compared whole with the message box's text. "> 4" means five characters are the
// shortest name that passes, "> 10" eleven for the description; kClickCases tries both sides of
// each limit.
constexpr wchar_t kSourceTooShort[] = L"Source Name must be > 4 chars long";
constexpr wchar_t kDescTooShort[] = L"Event Description must be > 10 chars long";
// An upper bound, not a delay: WaitUntil returns as soon as its condition holds, so a long limit
// costs time only in a run that fails.
constexpr uint32_t kTimeoutMs = 20000;

// ---------------------------------------------------------------------------
// Waiting for what the window does: it runs in another process, so each
// step is followed by polling for its visible effect.

bool WaitUntil(const std::function<bool()>& done, uint32_t timeout_ms = kTimeoutMs) {
  // The steady clock does not jump when the system's time is set, so the deadline stays where it
  // was put.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The condition is tested before the clock, so a timeout of 0 still gives it one look. The 144
  // DPI test relies on that for the font heights it expects not to match.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// Reads the text by message because GetWindowTextW does not fetch the text of a control in another
// process. The timeouts keep a hung program from hanging the test with it.
std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
  // WM_GETTEXT counts the terminating null in the buffer size it is given, but not in the count it
  // returns. "Ready" needs a buffer of 6 and reports 5, and the resize below drops the spare
  // character.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  text.resize(copied);
  return text;
}

// Converts text for failure messages, whose streams take narrow strings. The first call only
// measures. The length is passed explicitly, so no terminator is counted, and for empty text the
// measure is 0 and the result is empty.
std::string Utf8(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n,
                      nullptr, nullptr);
  return utf8;
}

LONG StyleOf(HWND window) { return GetWindowLongW(window, GWL_STYLE); }

// EnumChildWindows hands the list's address back as an LPARAM. Returning TRUE keeps the
// enumeration going; FALSE would end it after the first child.
BOOL CALLBACK AddChild(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

// Collects descendants at any depth, not just direct children, because EnumChildWindows goes down
// into child windows too. Callers that want the window's own controls compare GetParent, as
// Identify does for edit fields.
std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(parent, AddChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

// Carries the criteria into the EnumWindows callback and the matches back out. It lives on
// TopLevelWindows' stack, which works because EnumWindows returns only after its last callback.
struct WindowSearch {
  uint32_t process;
  const wchar_t* window_class;
  std::vector<HWND> found;
};

BOOL CALLBACK AddIfSought(HWND window, LPARAM param) {
  auto* s = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // The process is part of the test because other programs on the display can have windows of the
  // same class, above all "#32770", which any dialog uses. Hidden windows are left out, since the
  // tests go by what a person sees.
  if (owner == s->process && IsWindowVisible(window) && ClassOf(window) == s->window_class)
    s->found.push_back(window);
  return TRUE;
}

// The visible top-level windows of one process with a given class.
std::vector<HWND> TopLevelWindows(uint32_t process, const wchar_t* window_class) {
  WindowSearch search{process, window_class, {}};
  EnumWindows(AddIfSought, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// ---------------------------------------------------------------------------
// Twips on this screen.

int Dpi(int axis) {
  // `axis` is a GetDeviceCaps index, LOGPIXELSX or LOGPIXELSY, so the two directions can be scaled
  // separately. The answer is the DPI this test process sees, which the comparisons take to be the
  // program's as well.
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, axis);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// The size of `caption` on this screen in the system's font for controls.
SIZE CaptionExtent(const wchar_t* caption) {
  HDC screen = GetDC(nullptr);
  // The stock font belongs to the system and is not deleted. The font that was in the DC goes back
  // before the DC is released.
  HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
  SIZE extent{};
  GetTextExtentPoint32W(screen, caption, static_cast<int>(wcslen(caption)), &extent);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return extent;
}

// A place and size in twips, 1440 to the inch. The comparison is member by member, so a test that
// cares only about a corner sets width and height to 0 on both sides.
struct Twips {
  int left, top, width, height;
  bool operator==(const Twips&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints the four numbers when a comparison
// fails, instead of the raw bytes.
void PrintTo(const Twips& t, std::ostream* os) {
  *os << "{" << t.left << ", " << t.top << ", " << t.width << ", " << t.height << "}";
}

// Adding half the divisor before the integer division rounds non-negative values to the nearest.
// At 96 DPI one pixel gives (1440 + 48) / 96 = 15 twips; at 144 DPI it gives (1440 + 72) / 144 =
// 10.
int ToTwips(int pixels, int dpi) { return (pixels * 1440 + dpi / 2) / dpi; }
// The inverse, with 720 as half of 1440. At 144 DPI, 1335 twips are (192240 + 720) / 1440 = 134
// pixels; ToTwips turns those into 1340, so going there and back can change a value that is not a
// whole number of pixels.
int ToPixels(int twips, int dpi) { return (twips * dpi + 720) / 1440; }

// A rectangle in twips, rounded to whole pixels of this screen as the
// window has to be: a pixel is 15 twips at 96 DPI.
Twips InPixelsOfThisScreen(Twips t) {
  // Goes from twips to pixels and back, so an expected value is rounded just as a measured one is.
  // At 144 DPI a height of 285 twips is 28.5 pixels, becomes 29, and comes back as 290. Compared
  // unrounded, 285 could never match.
  int x = Dpi(LOGPIXELSX), y = Dpi(LOGPIXELSY);
  return {ToTwips(ToPixels(t.left, x), x), ToTwips(ToPixels(t.top, y), y),
          ToTwips(ToPixels(t.width, x), x), ToTwips(ToPixels(t.height, y), y)};
}

// Turns a measured pixel rectangle into twips. Width and height are converted from the
// differences, not from converted edges, so the place of a rectangle does not affect the rounding
// of its size.
Twips AsTwips(const RECT& r) {
  int x = Dpi(LOGPIXELSX), y = Dpi(LOGPIXELSY);
  return {ToTwips(r.left, x), ToTwips(r.top, y), ToTwips(r.right - r.left, x),
          ToTwips(r.bottom - r.top, y)};
}

// A control's rectangle from the top left corner of its window's client area.
RECT InClientArea(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  // A RECT is laid out as two POINTs, so a count of 2 converts both corners in one call. The null
  // first argument means that the coordinates come in relative to the screen.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// ---------------------------------------------------------------------------
// A person's keyboard and mouse.

void Send(std::vector<INPUT> inputs) {
  // The whole batch goes in with one call, so the system does not mix other input between its
  // events. The keys reach whichever window has the focus, so callers bring the program to the
  // front first.
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Builds one half of a keystroke. A key needs a down and an up event; without the up event the
// system would go on treating it as held.
INPUT Key(WORD vk, bool up) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

// Nests the key inside the modifier: modifier down, key down, key up, modifier up. With VK_SHIFT
// and VK_TAB that is Shift+Tab. A modifier of 0 means none.
void Press(WORD vk, WORD modifier = 0) {
  std::vector<INPUT> inputs;
  if (modifier) inputs.push_back(Key(modifier, false));
  inputs.push_back(Key(vk, false));
  inputs.push_back(Key(vk, true));
  if (modifier) inputs.push_back(Key(modifier, true));
  Send(inputs);
}

// Types `text`; a line feed is the Enter key.
void Type(std::u16string_view text) {
  std::vector<INPUT> inputs;
  for (char16_t c : text) {
    // Enter goes as a real virtual key, so the program sees what a keyboard would send and may
    // treat it as a command or as a line break.
    if (c == u'\n') {
      inputs.push_back(Key(VK_RETURN, false));
      inputs.push_back(Key(VK_RETURN, true));
      continue;
    }
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    // With KEYEVENTF_UNICODE the character travels in wScan and wVk stays 0, so the text does not
    // depend on the keyboard layout and "é" needs no dead key. Each UTF-16 unit gets its own down
    // and up event.
    in.ki.wScan = c;
    in.ki.dwFlags = KEYEVENTF_UNICODE;
    inputs.push_back(in);
    in.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    inputs.push_back(in);
  }
  Send(inputs);
}

// A left click in the middle of a window.
void Click(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  SetCursorPos(x, y);
  // The place travels with the click: a pointer only warped there may not
  // have arrived when the button goes down, and the click would land where
  // the last one did.
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT in[3] = {};
  for (INPUT& input : in) input.type = INPUT_MOUSE;
  // Absolute mouse positions run from 0 to 65535 across the primary screen. Dividing by width - 1
  // sends pixel 0 to 0 and the last pixel to 65535.
  in[0].mi.dx = MulDiv(x, 65535, width - 1);
  in[0].mi.dy = MulDiv(y, 65535, height - 1);
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  // The button events carry no MOUSEEVENTF_MOVE, so their zero dx and dy are not a movement and
  // the press lands where the first event put the pointer.
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(3, in, sizeof(INPUT));
}

// ---------------------------------------------------------------------------
// Which of the system's message-box icons a window shows, found by drawing
// each of them here and comparing with the screen's pixels.

std::vector<COLORREF> Pixels(HDC source, int x, int y, int size) {
  // Copies a square of the source into a bitmap first and reads that, so the pixels come from one
  // moment even if the screen changes while GetPixel goes through them. The result is row by row:
  // pixel (i, j) is at j * size + i.
  HDC dc = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateCompatibleBitmap(source, size, size);
  HGDIOBJ old = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, size, size, source, x, y, SRCCOPY);
  std::vector<COLORREF> pixels;
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) pixels.push_back(GetPixel(dc, i, j));
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

// Returns a name from the candidate table, or "none" if no icon is close enough. Look calls this
// repeatedly, as a box that is still painting gives "none" at first.
const wchar_t* IconShown(HWND icon_control) {
  struct Candidate {
    const wchar_t* name;
    LPCWSTR id;
  };
  const Candidate candidates[] = {{L"stop", MAKEINTRESOURCEW(32513)},
                                  {L"question", MAKEINTRESOURCEW(32514)},
                                  {L"exclamation", MAKEINTRESOURCEW(32515)},
                                  {L"information", MAKEINTRESOURCEW(32516)}};
  int size = GetSystemMetrics(SM_CXICON);
  RECT r;
  GetWindowRect(icon_control, &r);
  HDC screen = GetDC(nullptr);
  std::vector<COLORREF> shown = Pixels(screen, r.left, r.top, size);
  COLORREF background = shown[0];  // every candidate's corner is transparent
  const wchar_t* best = L"none";
  // Also the score to beat: each better match lowers it, so the closest candidate wins and not the
  // first acceptable one. For a 32 by 32 icon the limit starts at 1024 / 20 = 51, and as the test
  // below is a strict "less than", up to 50 pixels may differ.
  size_t fewest = shown.size() / 20;  // at most 5% of the pixels may differ
  for (const Candidate& c : candidates) {
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The icon's transparent parts show what lies beneath, so the candidate is drawn over the
    // colour the message box has there. On any other ground those pixels would all count as
    // different.
    HBRUSH brush = CreateSolidBrush(background);
    RECT all = {0, 0, size, size};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    DrawIconEx(dc, 0, 0, LoadIconW(nullptr, c.id), size, size, 0, nullptr, DI_NORMAL);
    std::vector<COLORREF> drawn = Pixels(dc, 0, 0, size);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    size_t differing = 0;
    // Each comparison yields 0 or 1, so the sum is the number of unequal pixels.
    for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != shown[i];
    if (differing < fewest) {
      fewest = differing;
      best = c.name;
    }
  }
  ReleaseDC(nullptr, screen);
  return best;
}

// How many pixels differ between a label's text on the screen and the same
// text (or `drawn`) drawn here in `font`, on the label's own background.
size_t PixelsUnlike(HWND label, HFONT font, const wchar_t* drawn = nullptr) {
  RECT client;
  GetClientRect(label, &client);
  POINT origin = {0, 0};
  ClientToScreen(label, &origin);
  int width = client.right, height = client.bottom;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
  std::vector<COLORREF> shown;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) shown.push_back(GetPixel(dc, i, j));
  COLORREF background = shown.back();  // the text does not reach the far corner
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkColor(dc, background);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  std::wstring text = drawn ? drawn : TextOf(label);
  DrawTextW(dc, text.c_str(), -1, &client, DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX | DT_WORDBREAK);
  size_t differing = 0, k = 0;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) differing += GetPixel(dc, i, j) != shown[k++];
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return differing;
}

// What a message box shows.
struct MessageBoxSeen {
  // `icon` holds a name from IconShown: empty if the box has no icon control, "none" if the icon
  // matched no candidate.
  std::wstring caption, text, icon;
  std::vector<std::wstring> buttons;
  // Handles into the other process. CloseMessageBox clicks `ok` and watches `window`, so both are
  // of use only while the box is open.
  HWND window = nullptr, ok = nullptr;
};

// Sorts the box's visible children by class and style: buttons, the static control that holds the
// icon, and the static control with the text. `ok` ends up as the last button found, which is the
// OK button in a box that has no other; the tests check the list of buttons for that.
MessageBoxSeen Look(HWND box) {
  MessageBoxSeen seen;
  seen.window = box;
  seen.caption = TextOf(box);
  HWND icon = nullptr;
  for (HWND child : Children(box)) {
    if (!IsWindowVisible(child)) continue;
    std::wstring cls = ClassOf(child);
    if (cls == L"Button") {
      seen.buttons.push_back(TextOf(child));
      seen.ok = child;
    } else if (cls == L"Static" && (StyleOf(child) & SS_TYPEMASK) == SS_ICON) {
      icon = child;
    } else if (cls == L"Static" && !TextOf(child).empty()) {
      seen.text = TextOf(child);
    }
  }
  // The box may still be drawing itself: look again for a while.
  if (icon) {
    // Gives the icon up to three seconds to match a candidate. The outcome is not checked here:
    // after a timeout `icon` becomes "none" and the test's own comparison reports it.
    WaitUntil([&] { return std::wstring(IconShown(icon)) != L"none"; }, 3000);
    seen.icon = IconShown(icon);
  }
  return seen;
}

// ---------------------------------------------------------------------------
// The running program and its controls, found by what a person sees.

class RunningJournal {
 public:
  // Starts the program, waits for its window and then finds the controls, so a test can use the
  // handles as soon as the object exists.
  explicit RunningJournal(const harness::Sandbox& sandbox)
      : process_(sandbox.tool_path(), "", sandbox.folder() + "\\work") {
    // Class and caption must both match, and they are polled because the process starts on its own
    // time: at first there is no window at all.
    bool shown = WaitUntil([&] {
      for (HWND w : TopLevelWindows(process_.id(), L"VantorJournalWindow"))
        if (TextOf(w) == kCaption) window_ = w;
      return window_ != nullptr;
    });
    // A GoogleTest ASSERT returns from the function it stands in, which a constructor does not
    // allow, so the failure is only recorded here. The checks that need ASSERT are in Identify,
    // which returns void.
    if (!shown) ADD_FAILURE() << "no window captioned \"Vantor Event Logging\" appeared";
    Identify();
  }

  HWND window() const { return window_; }
  harness::StartedProcess& process() { return process_; }

  // Null until Identify fills them in. They belong to the other process and mean nothing once it
  // has ended.
  HWND source_name = nullptr, event_desc = nullptr, event_id = nullptr, event_level = nullptr;
  HWND create_source = nullptr, post_record = nullptr, exit = nullptr, status_bar = nullptr;
  std::vector<HWND> labels;  // in the order of the window's controls

  // Compares the whole caption and gives the first match, or null. Tests assert on the result
  // before they measure the label.
  HWND Label(const wchar_t* caption) const {
    for (HWND l : labels)
      if (TextOf(l) == caption) return l;
    return nullptr;
  }

  HWND Focus() const {
    // GetFocus would answer only for the calling thread. The window's own thread has to be asked,
    // and the call fails unless cbSize is set. `info` starts zeroed, so a failed call reads as no
    // focus.
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info);
    return info.hwndFocus;
  }

  // Brings the window to the front, as a person's click on it would.
  void Activate() {
    // Simulated keys go to the foreground window, so this comes before any typing. The result of
    // the wait is not checked; if the window stays behind, the steps that follow fail on their own
    // checks.
    SetForegroundWindow(window_);
    WaitUntil([&] { return GetForegroundWindow() == window_; });
  }

  // Moves the focus with Tab to `control`.
  void TabTo(HWND control) {
    Activate();
    // The focus order has seven stops, so eight presses are enough to reach any of them from any
    // other. If the control already has the focus, no key is sent.
    for (int i = 0; i < 8 && Focus() != control; ++i) {
      HWND before = Focus();
      Press(VK_TAB);
      // Without this wait the loop could read the old focus again, press Tab once more and run
      // past the control.
      WaitUntil([&] { return Focus() != before; });
    }
    ASSERT_EQ(Focus(), control);
  }

  // Types and then waits until the field holds what it had before plus the new text. Returning
  // earlier would let a click overtake characters still in the input queue.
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
    // Moves one item per key and waits for the selection to follow before the next one. From
    // position 0 to 4 takes four Downs, from 1 to 0 one Up. The limit of eight ends the loop if
    // the list stops responding.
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
    // Returns nothing if no box comes in time, which leaves it to the caller whether that is a
    // failure. More than one box at once is recorded as a failure, and the first is then
    // described.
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
    // The old status line must be read before the click, as a change from it is one of the two
    // signs of an answer. A click that sets the very same text again looks like no answer, so a
    // case needs successive clicks with different results.
    std::wstring status = TextOf(status_bar);
    Activate();
    Click(button);
    std::optional<MessageBoxSeen> box;
    bool answered = WaitUntil([&] {
      if (!TopLevelWindows(process_.id(), L"#32770").empty()) return true;
      return TextOf(status_bar) != status;
    });
    EXPECT_TRUE(answered) << "the click had no visible effect";
    // Returns the box if one is open. An empty result means that the status line changed instead
    // or, after the failure recorded above, that nothing happened.
    if (!TopLevelWindows(process_.id(), L"#32770").empty()) box = MessageBoxShown();
    return box;
  }

  void CloseMessageBox(const MessageBoxSeen& box) {
    Click(box.ok);
    // Accepts a hidden window as well as a destroyed one. It also holds when the program ends with
    // the box, as after a binding error, because the handle is then no longer a window.
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box.window) || !IsWindowVisible(box.window); }))
        << "the message box did not close";
  }

 private:
  // Tells the controls apart by what shows: buttons by caption, the edit fields by whether they
  // take several lines, the status line by its border, other static controls as labels. A changed
  // button caption therefore appears here as a missing control.
  void Identify() {
    std::vector<HWND> edits, combos;
    for (HWND child : Children(window_)) {
      std::wstring cls = ClassOf(child), text = TextOf(child);
      if (cls == L"Button") {
        if (text == L"Create Source") create_source = child;
        if (text == L"Log event") post_record = child;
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
      // Both lists have the same class and the order of enumeration is not relied on, so their
      // height on the screen decides which is which.
      RECT a, b;
      GetWindowRect(combos[0], &a);
      GetWindowRect(combos[1], &b);
      if (a.top > b.top) std::swap(combos[0], combos[1]);
      event_id = combos[0];
      event_level = combos[1];
    }
    ASSERT_TRUE(source_name && event_desc && event_id && event_level && create_source &&
                post_record && exit && status_bar)
        << "a control is missing";
  }

  // Initialised before the constructor's body runs, which needs the process id to look for the
  // window.
  harness::StartedProcess process_;
  HWND window_ = nullptr;
};

// Reads the list of the other process directly: CB_GETLBTEXT is a system message, so Windows
// carries the text across. The length it reports leaves out the terminator that it writes, hence
// the extra character, which is cut off again.
std::vector<std::wstring> Items(HWND list) {
  std::vector<std::wstring> items;
  int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    int length = static_cast<int>(SendMessageW(list, CB_GETLBTEXTLEN, i, 0));
    std::wstring item(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
    item.resize(static_cast<size_t>(length));
    items.push_back(item);
  }
  return items;
}

// Gives the bytes expected for text in the ANSI code page of the machine running the test. It
// passes no flags, so a character the code page lacks could turn into a similar one; expectations
// for those are therefore written out in kBeyondTheCodePageCases.
std::string Ansi(std::u16string_view text) {
  std::wstring wide(text.begin(), text.end());
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string ansi(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), n,
                      nullptr, nullptr);
  return ansi;
}

// Repeats `unit` and cuts the result to exactly `length`. The 18 characters of "Disk nearly full.
// " go in 62 times, making 1116, and are cut to 1100. An empty unit would loop forever.
std::u16string Repeat(std::u16string_view unit, size_t length) {
  std::u16string text;
  while (text.size() < length) text += unit;
  text.resize(length);
  return text;
}

// Takes each UTF-16 unit as one byte, which is right for ASCII only. Accented text goes through
// Ansi.
std::string Narrow(std::u16string_view ascii) { return std::string(ascii.begin(), ascii.end()); }

// ---------------------------------------------------------------------------
// The window as it opens.

class JournalWindowTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no test sees the library calls of another.
  harness::Sandbox sandbox_{"journal", TestLibrary::kFull};
};

TEST_F(JournalWindowTest, OpensAtItsPlaceWithEveryControlAtItsRectangle) {
  RunningJournal journal(sandbox_);
  ASSERT_TRUE(journal.window());
  EXPECT_EQ(GetMenu(journal.window()), nullptr);

  // The layout's width and height are the client area's: the window's
  // outer corner is at its place, and the frame lies around the area.
  RECT outer, client;
  GetWindowRect(journal.window(), &outer);
  GetClientRect(journal.window(), &client);
  Twips at = AsTwips(outer);
  // Only the corner is compared, hence the zeros. At 96 DPI the place is pixel 73, 101, from 1095
  // / 15 and 1515 / 15.
  EXPECT_EQ((Twips{at.left, at.top, 0, 0}), InPixelsOfThisScreen({1095, 1515, 0, 0}));
  EXPECT_EQ(AsTwips(client), InPixelsOfThisScreen({0, 0, 6720, 3780}));

  struct Expected {
    const char* name;
    HWND control;
    Twips rect;
  };
  const Expected controls[] = {
      {"SourceName", journal.source_name, {2580, 180, 2415, 285}},
      {"CreateSource", journal.create_source, {5040, 180, 1335, 315}},
      {"EventID", journal.event_id, {2580, 540, 1215, 300}},
      {"EventLevel", journal.event_level, {2580, 960, 2175, 300}},
      {"EventDesc", journal.event_desc, {660, 1740, 5595, 915}},
      {"PostRecord", journal.post_record, {660, 2760, 1635, 315}},
      {"Command3", journal.exit, {4680, 2760, 1635, 315}},
      {"StatusBar", journal.status_bar, {780, 3300, 5655, 315}},
  };
  for (const Expected& e : controls) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(AsTwips(InClientArea(e.control)), InPixelsOfThisScreen(e.rect));
  }

  // Labels keep their corner and take the size of their caption.
  struct Label {
    const wchar_t* caption;
    int left, top;
  };
  const Label labels[] = {{L"Event Source Name", 900, 240},
                          {L"Event ID No", 900, 600},
                          {L"Severity", 900, 960},
                          {L"Event Description", 900, 1440},
                          {L"Status:", 180, 3360}};
  // Looking labels up by caption would miss an extra one, so the count is checked as well.
  EXPECT_EQ(journal.labels.size(), std::size(labels));
  for (const Label& l : labels) {
    SCOPED_TRACE(testing::Message() << std::string(l.caption, l.caption + wcslen(l.caption)));
    HWND label = journal.Label(l.caption);
    ASSERT_TRUE(label);
    SIZE extent = CaptionExtent(l.caption);
    RECT r = InClientArea(label);
    Twips t = AsTwips(r);
    EXPECT_EQ((Twips{t.left, t.top, 0, 0}), InPixelsOfThisScreen({l.left, l.top, 0, 0}));
    EXPECT_EQ(r.right - r.left, extent.cx);
    EXPECT_EQ(r.bottom - r.top, extent.cy);
  }

  // Every control lies inside the client area, the status line included.
  for (HWND child : Children(journal.window())) {
    // Windows nested inside a control are passed over: InClientArea measures from the direct
    // parent, so their numbers would not be relative to this client area.
    if (GetParent(child) != journal.window()) continue;
    RECT r = InClientArea(child);
    std::string seen = Utf8(ClassOf(child) + L" \"" + TextOf(child) + L"\"");
    EXPECT_LE(r.right, client.right) << seen;
    EXPECT_LE(r.bottom, client.bottom) << seen;
  }
}

TEST_F(JournalWindowTest, ControlsAreOfTheirKindWithoutDefaultButtonOrScrollBars) {
  RunningJournal journal(sandbox_);
  for (HWND list : {journal.event_id, journal.event_level}) {
    // The low two bits hold the combo box type as a number, and CBS_DROPDOWNLIST is 3, both bits
    // set. Testing for a nonzero result would also accept the types 1 and 2, one of which lets a
    // person type freely.
    EXPECT_EQ(StyleOf(list) & 3, CBS_DROPDOWNLIST) << "a choice from the list only";
    EXPECT_EQ(StyleOf(list) & CBS_SORT, 0);
  }
  EXPECT_EQ(StyleOf(journal.event_desc) & (WS_VSCROLL | WS_HSCROLL), 0);
  EXPECT_EQ(StyleOf(journal.source_name) & ES_MULTILINE, 0);
  // The button kind is a number under BS_TYPEMASK, so it is compared for equality and not tested
  // as a flag. Create Source has the focus at this point, and even so it must remain a plain push
  // button.
  for (HWND button : {journal.create_source, journal.post_record, journal.exit})
    EXPECT_EQ(StyleOf(button) & BS_TYPEMASK, BS_PUSHBUTTON) << "no default button";
  EXPECT_NE(StyleOf(journal.status_bar) & WS_BORDER, 0);
}

TEST_F(JournalWindowTest, StatusLineIsInBoldMsSansSerif) {
  RunningJournal journal(sandbox_);
  // 975 / 7200 is 9.75 points over 72 points to the inch, kept in whole numbers; at 96 DPI it
  // gives 13 pixels. The minus sign asks for a character height, without the internal leading.
  HFONT status_font =
      CreateFontW(-MulDiv(975, Dpi(LOGPIXELSY), 7200), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                  DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
  HFONT plain = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // Drawn in the status font, "Ready" matches the screen; in the default
  // font, it does not.
  size_t unlike_status = 0;
  WaitUntil([&] { return (unlike_status = PixelsUnlike(journal.status_bar, status_font)) == 0; },
            3000);
  EXPECT_EQ(unlike_status, 0u);
  // Shows that the comparison can tell fonts apart. If PixelsUnlike answered 0 for any font, the
  // check before this one would prove nothing.
  EXPECT_GT(PixelsUnlike(journal.status_bar, plain), 20u);
  DeleteObject(status_font);
}

// Wine's version, or null on Windows itself.
const char* WineVersion() {
  using Version = const char*(CDECL*)();
  auto version = reinterpret_cast<Version>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
  return version ? version() : nullptr;
}

// The isolates around the name in the status line are drawn as nothing,
// as Windows draws format characters: the line looks as it would without
// them.
TEST_F(JournalWindowTest, StatusLineShowsNothingOfTheIsolates) {
  if (const char* wine = WineVersion())
    GTEST_SKIP() << "Wine " << wine
                 << " draws format characters (U+200E, U+2068, U+2069 alike) with the font's"
                    " default glyph, where Windows draws nothing";
  RunningJournal journal(sandbox_);
  journal.TypeInto(journal.source_name, u"Backup");
  EXPECT_FALSE(journal.ClickAndWait(journal.create_source));
  ASSERT_EQ(TextOf(journal.status_bar), L"Source < \u2068Backup\u2069> Created OK");
  HFONT status_font =
      CreateFontW(-MulDiv(975, Dpi(LOGPIXELSY), 7200), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                  DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
  size_t unlike = 0;
  WaitUntil(
      [&] {
        return (unlike = PixelsUnlike(journal.status_bar, status_font,
                                      L"Source < Backup> Created OK")) == 0;
      },
      3000);
  EXPECT_EQ(unlike, 0u);
  DeleteObject(status_font);
}

// ---------------------------------------------------------------------------
// At 144 DPI (150 %), on a display of its own: a twip is a tenth of a
// pixel there, and every place, size and font is half as large again as at
// 96 DPI.

HFONT BoldMsSansSerif(int pixels) {
  // Takes the height in pixels, so that the test can try sizes next to the right one. The caller
  // deletes the font.
  return CreateFontW(-pixels, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

TEST_F(JournalWindowTest, At144DpiEveryPlaceAndTheStatusFontAreInProportion) {
  // The numbers below hold for 144 DPI alone, so on any other display the test stops here instead
  // of reporting a wrong layout.
  ASSERT_EQ(Dpi(LOGPIXELSX), 144) << "runs on the display at 144 DPI";
  ASSERT_EQ(Dpi(LOGPIXELSY), 144) << "runs on the display at 144 DPI";
  RunningJournal journal(sandbox_);

  RECT outer, client;
  GetWindowRect(journal.window(), &outer);
  GetClientRect(journal.window(), &client);
  // 1095 * 144 / 1440 is 109.5, and the half rounds up. The top, 151.5, becomes 152 in the same
  // way.
  EXPECT_EQ(outer.left, 110);  // 1095 twips
  EXPECT_EQ(outer.top, 152);   // 1515 twips
  EXPECT_EQ(client.right, 672);
  EXPECT_EQ(client.bottom, 378);

  // The layout's twips, each rounded to the nearest whole pixel.
  struct Expected {
    const char* name;
    HWND control;
    Twips rect;
  };
  // Written out by hand instead of computed with InPixelsOfThisScreen, as a check on that rounding
  // too. Each value is a multiple of 10, one pixel: 2415 twips are 241.5 pixels, so 242, and
  // appear as 2420.
  const Expected controls[] = {
      {"SourceName", journal.source_name, {2580, 180, 2420, 290}},
      {"CreateSource", journal.create_source, {5040, 180, 1340, 320}},
      {"EventID", journal.event_id, {2580, 540, 1220, 300}},
      {"EventLevel", journal.event_level, {2580, 960, 2180, 300}},
      {"EventDesc", journal.event_desc, {660, 1740, 5600, 920}},
      {"PostRecord", journal.post_record, {660, 2760, 1640, 320}},
      {"Command3", journal.exit, {4680, 2760, 1640, 320}},
      {"StatusBar", journal.status_bar, {780, 3300, 5660, 320}},
  };
  for (const Expected& e : controls) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(AsTwips(InClientArea(e.control)), e.rect);
  }

  // Labels: their corners, and the size of their caption in the system's
  // font for 144 DPI.
  struct Label {
    const wchar_t* caption;
    Twips corner;
  };
  const Label labels[] = {{L"Event Source Name", {900, 240, 0, 0}},
                          {L"Event ID No", {900, 600, 0, 0}},
                          {L"Severity", {900, 960, 0, 0}},
                          {L"Event Description", {900, 1440, 0, 0}},
                          {L"Status:", {180, 3360, 0, 0}}};
  for (const Label& l : labels) {
    SCOPED_TRACE(testing::Message() << std::string(l.caption, l.caption + wcslen(l.caption)));
    HWND label = journal.Label(l.caption);
    ASSERT_TRUE(label);
    SIZE extent = CaptionExtent(l.caption);
    Twips t = AsTwips(InClientArea(label));
    EXPECT_EQ((Twips{t.left, t.top, 0, 0}), l.corner);
    // One pixel is exactly 10 twips here, so the caption's extent converts without rounding.
    EXPECT_EQ(t.width, extent.cx * 10);
    EXPECT_EQ(t.height, extent.cy * 10);
  }

  // 9.75 points at 144 DPI are 19.5 pixels, made 20: of the heights near
  // it, and the 13 pixels it has at 96 DPI, only that one draws "Ready" as
  // the screen shows it.
  std::vector<int> matching;
  for (int pixels : {13, 19, 20, 21}) {
    HFONT font = BoldMsSansSerif(pixels);
    size_t unlike = 0;
    // The expected height gets three seconds in case the label is still being painted. The others
    // get a single look, since waiting for a match that should not come would only lose time.
    WaitUntil([&] { return (unlike = PixelsUnlike(journal.status_bar, font)) == 0; },
              pixels == 20 ? 3000 : 0);
    if (unlike == 0) matching.push_back(pixels);
    DeleteObject(font);
  }
  EXPECT_EQ(matching, std::vector<int>{20});
}

TEST_F(JournalWindowTest, StartsWithFilledListsReadyAndTheFocusOnCreateSource) {
  RunningJournal journal(sandbox_);
  EXPECT_EQ(Items(journal.event_id), (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5"}));
  EXPECT_EQ(Items(journal.event_level),
            (std::vector<std::wstring>{L"STOP", L"WARNING", L"INFORMATION"}));
  // Positions 0 and 1 are also the defaults in ClickCase and EventLogCase, and the tests leave a
  // list alone when a case has those values. If the start-up choice changes, those defaults have
  // to change with it.
  EXPECT_EQ(SendMessageW(journal.event_id, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageW(journal.event_level, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(TextOf(journal.event_level), L"WARNING");
  EXPECT_EQ(TextOf(journal.status_bar), L"Ready");
  EXPECT_EQ(TextOf(journal.source_name), L"");
  EXPECT_EQ(TextOf(journal.event_desc), L"");
  EXPECT_EQ(journal.Focus(), journal.create_source);
  EXPECT_EQ(sandbox_.Calls(), std::vector<Call>{}) << "nothing is loaded before the first click";
}

TEST_F(JournalWindowTest, TabAndShiftTabWalkTheFocusOrder) {
  RunningJournal journal(sandbox_);
  // The order of the focus, which is not the order on the screen: from Create Source it goes to
  // Log event before it comes to the name field. Both loops below count from the first entry, so
  // the walk has to start there.
  const std::vector<HWND> order = {journal.create_source, journal.post_record, journal.source_name,
                                   journal.event_desc,    journal.event_id,    journal.event_level,
                                   journal.exit};
  journal.Activate();
  ASSERT_EQ(journal.Focus(), order[0]);
  // Runs one step past the last entry, so the seventh Tab must wrap round: 7 % 7 is 0, Create
  // Source again.
  for (size_t i = 1; i <= order.size(); ++i) {
    HWND before = journal.Focus();
    Press(VK_TAB);
    WaitUntil([&] { return journal.Focus() != before; });
    EXPECT_EQ(journal.Focus(), order[i % order.size()]) << "Tab number " << i;
  }
  for (size_t i = 1; i <= order.size(); ++i) {
    HWND before = journal.Focus();
    Press(VK_TAB, VK_SHIFT);
    WaitUntil([&] { return journal.Focus() != before; });
    // Counts backwards from the first entry: step 1 gives (7 - 1) % 7 = 6, the Exit button, and
    // step 7 gives 0.
    EXPECT_EQ(journal.Focus(), order[(order.size() - i) % order.size()])
        << "Shift+Tab number " << i;
  }
}

// Escape is no way out of any control, the description box among them:
// the typed text stays and the program goes on.
TEST_F(JournalWindowTest, EscapeClosesNothing) {
  RunningJournal journal(sandbox_);
  struct Case {
    const char* name;
    HWND control;
  };
  const Case controls[] = {
      {"EventDesc", journal.event_desc},       {"SourceName", journal.source_name},
      {"CreateSource", journal.create_source}, {"EventID", journal.event_id},
      {"EventLevel", journal.event_level},     {"Command3", journal.exit}};
  // Typed first, so that an Escape that cleared or replaced the text would show in the check at
  // the end.
  journal.TypeInto(journal.event_desc, u"Disk nearly full");
  for (const Case& c : controls) {
    SCOPED_TRACE(c.name);
    journal.TabTo(c.control);
    Press(VK_ESCAPE);
    // Whatever the key posted is handled before the next key: when Tab has
    // moved the focus, Escape has had its effect.
    HWND before = journal.Focus();
    Press(VK_TAB);
    // A program that Escape had closed, or that had stopped responding, would not move its focus,
    // so this must pass before the checks below mean anything.
    ASSERT_TRUE(WaitUntil([&] { return journal.Focus() != before; })) << "Tab after Escape";
    ASSERT_EQ(journal.process().WaitForExit(0), std::nullopt) << "Escape ended the program";
    ASSERT_TRUE(IsWindowVisible(journal.window()));
  }
  EXPECT_EQ(TextOf(journal.event_desc), L"Disk nearly full");
  EXPECT_EQ(TextOf(journal.status_bar), L"Ready");
  EXPECT_EQ(sandbox_.Calls(), std::vector<Call>{});
}

// Enter clicks the focused button as Space does, from the start as after
// Tab and Shift+Tab have come back to it.
TEST_F(JournalWindowTest, EnterAndSpaceClickTheFocusedButton) {
  struct Case {
    const char* what;
    WORD key;
    bool tab_away_and_back;
  };
  const Case cases[] = {{"Enter after Tab and Shift+Tab", VK_RETURN, true},
                        {"Space at start-up", VK_SPACE, false},
                        {"Enter at start-up", VK_RETURN, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts its own program beside its own library, since "at start-up" is true only of
    // a window that has had no key yet.
    harness::Sandbox sandbox("journal", TestLibrary::kFull);
    RunningJournal journal(sandbox);
    journal.Activate();
    ASSERT_EQ(journal.Focus(), journal.create_source);
    if (c.tab_away_and_back) {
      Press(VK_TAB);
      ASSERT_TRUE(WaitUntil([&] { return journal.Focus() != journal.create_source; }));
      Press(VK_TAB, VK_SHIFT);
      ASSERT_TRUE(WaitUntil([&] { return journal.Focus() == journal.create_source; }));
    }
    Press(c.key);
    // An empty name: the click shows the warning and calls nothing.
    std::optional<MessageBoxSeen> box = journal.MessageBoxShown();
    ASSERT_TRUE(box) << "the key did not click Create Source";
    // The warning about the short name proves that Create Source was clicked, and with the name
    // field empty no library is needed for it.
    EXPECT_EQ(box->text, kSourceTooShort);
    journal.CloseMessageBox(*box);
    EXPECT_EQ(sandbox.Calls(), std::vector<Call>{});
  }
}

// ---------------------------------------------------------------------------
// Typing, choosing and clicking.

enum class Button { kCreateSource, kLogEvent };

// One run of the program: what is typed and chosen, which buttons are clicked, and what must show
// and be called afterwards. The tables fill the members by position, so a new member in the middle
// would shift the values after it.
struct ClickCase {
  const char* what;
  std::u16string source;  // typed into SourceName
  std::u16string desc;    // typed into EventDesc; a line feed is the Enter key
  // Both defaults are the choices the window starts with, and the test uses the keyboard only for
  // a different value. "Untouched" in a case's name is therefore literally true.
  int event_id = 0;       // positions chosen in the lists
  int event_level = 1;
  std::vector<Button> clicks;
  // Needs one entry for each click, as the test reads warnings[i] alongside clicks[i]. Null stands
  // for a click that is answered in the status line.
  std::vector<const wchar_t*> warnings;  // the message box of each click, or null
  // The status line after the last click; results in between are not compared.
  std::wstring status_line;
  std::vector<Call> calls;
  // What the test library is told to return from its two routines. A nonzero value must appear in
  // the status line between < and >.
  int32_t create_status = 0, write_status = 0;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.what; }

using B = Button;
// Lengths around the limit of 64 characters for the source name when a record is written: 70 is
// cut, 64 and 63 go over whole. Creating a source has no such cut, and all 70 characters arrive.
const std::u16string k70 = Repeat(u"0123456789", 70);
const std::u16string k64 = Repeat(u"abcdefgh", 64);
const std::u16string k63 = Repeat(u"ABCDEFG", 63);
const std::u16string kLong = Repeat(u"Disk nearly full. ", 1100);
const char16_t kAccented[] = u"Caf\u00e9 No\u00ebl";

// The name as the status line shows it: as it went over in the ANSI code
// page, which has no bidi controls (code pages 1255 and 1256 keep only the
// marks LRM and RLM), and set apart from the fixed text in the wide text of
// the control by the isolates, which no code page has.
std::wstring AsShown(std::u16string_view text) {
  std::u16string passed = platform::FromAnsi(platform::ToAnsi(text));
  return std::wstring(passed.begin(), passed.end());
}

// The same for a name that starts with a U+2069 of its own: where the code
// page keeps it (UTF-8), it is left out, as it would close the isolate.
std::wstring AsShownLessALeadingPdi(std::u16string_view rest) {
  const std::wstring pdi = AsShown(u"\u2069");
  return (pdi == L"\u2069" ? L"" : pdi) + AsShown(rest);
}

const ClickCase kClickCases[] = {
    // Create Source.
    {"name of four characters refused",
     u"Back",
     u"",
     0,
     1,
     {B::kCreateSource},
     {kSourceTooShort},
     L"Ready",
     {}},
    {"name of five blanks goes on",
     u"     ",
     u"",
     0,
     1,
     {B::kCreateSource},
     {nullptr},
     L"Source < \u2068     \u2069> Created OK",
     {Loaded(), Created("     ")}},
    {"Backup created",
     u"Backup",
     u"",
     0,
     1,
     {B::kCreateSource},
     {nullptr},
     L"Source < \u2068Backup\u2069> Created OK",
     {Loaded(), Created("Backup")}},
    {"create status -2",
     u"Backup",
     u"",
     0,
     1,
     {B::kCreateSource},
     {nullptr},
     L"CreateSource returned error <-2>",
     {Loaded(), Created("Backup")},
     -2},
    {"70 characters reach CreateNewEventSource whole",
     k70,
     u"",
     0,
     1,
     {B::kCreateSource},
     {nullptr},
     L"Source < \u2068" + std::wstring(k70.begin(), k70.end()) + L"\u2069> Created OK",
     {Loaded(), Created(Narrow(k70))}},
    {"name outside ASCII goes over in the ANSI code page",
     kAccented,
     u"",
     0,
     1,
     {B::kCreateSource},
     {nullptr},
     L"Source < \u2068Caf\u00e9 No\u00ebl\u2069> Created OK",
     {Loaded(), Created(Ansi(kAccented))}},

    {"the name is isolated in the status line",
     u"\u202B"
     u"EDCBA",
     u"",
     0,
     1,
     {B::kCreateSource},
     {nullptr},
     L"Source < \u2068" +
         AsShown(u"\u202B"
                 u"EDCBA") +
         L"\u2069> Created OK",
     {Loaded(), Created(platform::ToAnsi(u"\u202B"
                                         u"EDCBA"))}},
    {"a PDI of the name's own, then an override, stays in the isolate",
     u"\u2069\u202E"
     u"EDCBA",
     u"",
     0,
     1,
     {B::kCreateSource},
     {nullptr},
     L"Source < \u2068" +
         AsShownLessALeadingPdi(u"\u202E"
                                u"EDCBA") +
         L"\u2069> Created OK",
     {Loaded(), Created(platform::ToAnsi(u"\u2069\u202E"
                                         u"EDCBA"))}},

    // Log event.
    {"untouched lists give number 1 and type 2",
     u"Backup",
     u"Disk nearly full",
     0,
     1,
     {B::kLogEvent},
     {nullptr},
     L"Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, "Disk nearly full")}},
    {"STOP gives type 1, the fifth number 5",
     u"Backup",
     u"Disk nearly full",
     4,
     0,
     {B::kLogEvent},
     {nullptr},
     L"Event Log Record written OK",
     {Loaded(), Written("Backup", 5, 1, "Disk nearly full")}},
    {"INFORMATION gives type 4",
     u"Backup",
     u"Disk nearly full",
     2,
     2,
     {B::kLogEvent},
     {nullptr},
     L"Event Log Record written OK",
     {Loaded(), Written("Backup", 3, 4, "Disk nearly full")}},
    {"description of ten characters refused",
     u"Backup",
     u"0123456789",
     0,
     1,
     {B::kLogEvent},
     {kDescTooShort},
     L"Ready",
     {}},
    {"description of eleven characters written",
     u"Backup",
     u"0123456789A",
     0,
     1,
     {B::kLogEvent},
     {nullptr},
     L"Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, "0123456789A")}},
    {"both too short: only the source message",
     u"Bac",
     u"short",
     0,
     1,
     {B::kLogEvent},
     {kSourceTooShort},
     L"Ready",
     {}},
    // The field holds a typed line break as CR LF: one character, as a
    // person sees it and as the Linux window counts its line feed.
    {"a typed line break counts",
     u"Backup",
     u"12345\n67890",
     0,
     1,
     {B::kLogEvent},
     {nullptr},
     L"Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, "12345\r\n67890")}},
    {"a typed line break is one character, CR LF and all",
     u"Backup",
     u"12345\n6789",
     0,
     1,
     {B::kLogEvent},
     {kDescTooShort},
     L"Ready",
     {}},
    {"write status -2",
     u"Backup",
     u"Disk nearly full",
     0,
     1,
     {B::kLogEvent},
     {nullptr},
     L"PostRecord returned error <-2>",
     {Loaded(), Written("Backup", 1, 2, "Disk nearly full")},
     0,
     -2},
    {"70 characters cut to 64",
     k70,
     u"Disk nearly full",
     0,
     1,
     {B::kLogEvent},
     {nullptr},
     L"Event Log Record written OK",
     {Loaded(), Written(Narrow(k70.substr(0, 64)), 1, 2, "Disk nearly full")}},
    {"64 characters whole",
     k64,
     u"Disk nearly full",
     0,
     1,
     {B::kLogEvent},
     {nullptr},
     L"Event Log Record written OK",
     {Loaded(), Written(Narrow(k64), 1, 2, "Disk nearly full")}},
    {"63 characters whole",
     k63,
     u"Disk nearly full",
     0,
     1,
     {B::kLogEvent},
     {nullptr},
     L"Event Log Record written OK",
     {Loaded(), Written(Narrow(k63), 1, 2, "Disk nearly full")}},
    {"description over 1024 cut to 1024",
     u"Backup",
     kLong,
     0,
     1,
     {B::kLogEvent},
     {nullptr},
     L"Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, Narrow(kLong.substr(0, 1024)))}},

    // Both buttons in one run.
    {"one load for both routines",
     u"Backup",
     u"Disk nearly full",
     0,
     1,
     {B::kCreateSource, B::kLogEvent},
     {nullptr, nullptr},
     L"Event Log Record written OK",
     {Loaded(), Created("Backup"), Written("Backup", 1, 2, "Disk nearly full")}},
    {"a refused click keeps the last result",
     u"Backup",
     u"too short",
     0,
     1,
     {B::kCreateSource, B::kLogEvent},
     {nullptr, kDescTooShort},
     L"Source < \u2068Backup\u2069> Created OK",
     {Loaded(), Created("Backup")}},
};

// Adds the case parameter to the fixture with the sandbox. Two tables feed it, the general cases
// and those with characters outside the code page.
class JournalClickTest : public JournalWindowTest,
                         public ::testing::WithParamInterface<ClickCase> {};

TEST_P(JournalClickTest, ShowsAndCallsWhatTheClickAsks) {
  const ClickCase& c = GetParam();
  sandbox_.SetStatuses(c.create_status, c.write_status);
  RunningJournal journal(sandbox_);
  if (!c.source.empty()) journal.TypeInto(journal.source_name, c.source);
  constexpr size_t kTypedAtMost = 4096;
  if (c.desc.size() > kTypedAtMost)
    journal.PasteInto(journal.event_desc, c.desc);
  else if (!c.desc.empty())
    journal.TypeInto(journal.event_desc, c.desc);
  if (c.event_id != 0) journal.Choose(journal.event_id, c.event_id);
  if (c.event_level != 1) journal.Choose(journal.event_level, c.event_level);
  std::wstring source = TextOf(journal.source_name), desc = TextOf(journal.event_desc);

  for (size_t i = 0; i < c.clicks.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "click " << i + 1);
    HWND button =
        c.clicks[i] == Button::kCreateSource ? journal.create_source : journal.post_record;
    std::wstring status_before = TextOf(journal.status_bar);
    std::optional<MessageBoxSeen> box = journal.ClickAndWait(button);
    if (!c.warnings[i]) {
      EXPECT_FALSE(box) << "unexpected message box";
      continue;
    }
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(box->caption, L"journal");
    EXPECT_EQ(box->text, c.warnings[i]);
    EXPECT_EQ(box->icon, L"exclamation");
    EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(TextOf(journal.status_bar), status_before);
    journal.CloseMessageBox(*box);
  }

  EXPECT_EQ(TextOf(journal.status_bar), c.status_line);
  EXPECT_EQ(sandbox_.Calls(), c.calls);
  // No handler changes a field.
  EXPECT_EQ(TextOf(journal.source_name), source);
  EXPECT_EQ(TextOf(journal.event_desc), desc);
  EXPECT_EQ(SendMessageW(journal.event_id, CB_GETCURSEL, 0, 0), c.event_id);
  EXPECT_EQ(SendMessageW(journal.event_level, CB_GETCURSEL, 0, 0), c.event_level);
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalClickTest, ::testing::ValuesIn(kClickCases),
                         harness::DescriptionName<ClickCase>);

// Characters that code page 1252 (Wine's for the tests' locale) lacks go
// over as '?', never as best-fit look-alikes ("8" for infinity, "A" for A
// macron, "\\" or "/" for their fullwidth forms), and the status line shows
// the name that was passed.
const ClickCase kBeyondTheCodePageCases[] = {
    {"source name keeps no look-alikes",
     u"Backup\u221e\u0100",
     u"",
     0,
     1,
     {B::kCreateSource},
     {nullptr},
     L"Source < \u2068Backup?\?\u2069> Created OK",
     {Loaded(), Created("Backup??")}},
    {"fullwidth separators are no separators",
     u"a\uff3cb\uff0fc",
     u"",
     0,
     1,
     {B::kCreateSource},
     {nullptr},
     L"Source < \u2068a?b?c\u2069> Created OK",
     {Loaded(), Created("a?b?c")}},
    {"description keeps no look-alikes",
     u"Backup",
     u"Disk \u221e full \u0100",
     0,
     1,
     {B::kLogEvent},
     {nullptr},
     L"Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, "Disk ? full ?")}},
    // Two UTF-16 units, one character, one mark: the source cut to 64
    // characters reaches the library as 64 bytes.
    {"a character beyond the plane is one mark, inside the cut",
     Repeat(u"s", 62) + u"\U0001F600xyz",
     u"Disk \U0001F600 nearly full",
     0,
     1,
     {B::kLogEvent},
     {nullptr},
     L"Event Log Record written OK",
     {Loaded(), Written(std::string(62, 's') + "?x", 1, 2, "Disk ? nearly full")}},
};

// A second table for the same test needs a prefix of its own, as GoogleTest builds the full test
// names from it. The backslash in "?\?>" above keeps the two question marks and the bracket from
// being read as a trigraph.
INSTANTIATE_TEST_SUITE_P(BeyondTheCodePage, JournalClickTest,
                         ::testing::ValuesIn(kBeyondTheCodePageCases),
                         harness::DescriptionName<ClickCase>);

// What a person sees as one character is one, as in the Linux window:
// the same cases, counted and cut alike.  The texts reach the library in
// the ANSI code page, as the window's one conversion makes them.

const std::u16string kFlag = journal_test::kFlag;
const std::u16string kFamily = journal_test::kFamily;
const std::u16string kKeycap = journal_test::kKeycap;
const std::u16string kAccentedE = journal_test::kAccentedE;
const std::u16string kKsha = journal_test::kKsha;
std::u16string Times(size_t n, std::u16string_view unit) {
  std::u16string text;
  while (n--) text += unit;
  return text;
}

const ClickCase kAsAPersonSeesThemCases[] = {
    {"a family is one character",
     kFamily,
     u"Disk nearly full",
     0,
     1,
     {B::kCreateSource, B::kLogEvent},
     {kSourceTooShort, kSourceTooShort},
     L"Ready",
     {}},
    {"a keycap and two flags are three characters",
     kKeycap + kFlag + kFlag,
     u"",
     0,
     1,
     {B::kCreateSource},
     {kSourceTooShort},
     L"Ready",
     {}},
    {"ten accented letters are ten characters",
     u"Backup",
     Times(10, kAccentedE),
     0,
     1,
     {B::kLogEvent},
     {kDescTooShort},
     L"Ready",
     {}},
    {"five families pass",
     Times(5, kFamily),
     u"",
     0,
     1,
     {B::kCreateSource},
     {nullptr},
     L"Source < \u2068" + AsShown(Times(5, kFamily)) + L"\u2069> Created OK",
     {Loaded(), Created(platform::ToAnsi(Times(5, kFamily)))}},
    {"63 letters and a flag created and written whole",
     Times(63, u"a") + kFlag,
     u"Disk nearly full",
     0,
     1,
     {B::kCreateSource, B::kLogEvent},
     {nullptr, nullptr},
     L"Event Log Record written OK",
     {Loaded(), Created(platform::ToAnsi(Times(63, u"a") + kFlag)),
      Written(platform::ToAnsi(Times(63, u"a") + kFlag), 1, 2, "Disk nearly full")}},
    {"64 letters and a flag: the flag is cut whole",
     Times(64, u"a") + kFlag,
     u"Disk nearly full",
     0,
     1,
     {B::kLogEvent},
     {nullptr},
     L"Event Log Record written OK",
     {Loaded(), Written(Narrow(Times(64, u"a")), 1, 2, "Disk nearly full")}},
    {"1023 letters and an accented one written whole",
     u"Backup",
     Times(1023, u"b") + kAccentedE,
     0,
     1,
     {B::kLogEvent},
     {nullptr},
     L"Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, platform::ToAnsi(Times(1023, u"b") + kAccentedE))}},
    {"1021 letters and a family written whole",
     u"Backup",
     Times(1021, u"b") + kFamily,
     0,
     1,
     {B::kLogEvent},
     {nullptr},
     L"Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, platform::ToAnsi(Times(1021, u"b") + kFamily))}},
    {"four conjuncts are four characters",
     Times(4, kKsha),
     u"",
     0,
     1,
     {B::kCreateSource},
     {kSourceTooShort},
     L"Ready",
     {}},
    {"63 letters and a conjunct created and written whole",
     Times(63, u"a") + kKsha,
     u"Disk nearly full",
     0,
     1,
     {B::kCreateSource, B::kLogEvent},
     {nullptr, nullptr},
     L"Event Log Record written OK",
     {Loaded(), Created(platform::ToAnsi(Times(63, u"a") + kKsha)),
      Written(platform::ToAnsi(Times(63, u"a") + kKsha), 1, 2, "Disk nearly full")}},
    // One letter under 32000 accents, pasted, would count one and take
    // more units than the event log takes: it counts for more than the
    // places left, and is left out whole.
    {"a letter with 32000 accents is left out whole",
     u"Backup",
     u"Disk nearly full" + std::u16string(32000, u'\u0301'),
     0,
     1,
     {B::kLogEvent},
     {nullptr},
     L"Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, "Disk nearly ful")}},
};

INSTANTIATE_TEST_SUITE_P(AsAPersonSeesThem, JournalClickTest,
                         ::testing::ValuesIn(kAsAPersonSeesThemCases),
                         harness::DescriptionName<ClickCase>);

// ---------------------------------------------------------------------------
// A library or routine that cannot be bound: the report, then the end.

struct BindCase {
  const char* what;
  TestLibrary library;
  // The clicks before the last must succeed, and the test expects no message box from them.
  std::vector<Button> clicks;  // the last one fails to bind
  // Looked for anywhere in the report, so the wording around the name is free to change.
  const wchar_t* named;        // what the report names
  // What the library saw before the failure. With a routine missing, the load itself is still
  // recorded; with no library there is nothing.
  std::vector<Call> calls;
};

void PrintTo(const BindCase& c, std::ostream* os) { *os << c.what; }

// A missing library is reported by its file name, a missing routine by the routine's. The last
// case shows that routines are bound when first called: without WriteJournalRecord, Create Source
// still works, and the error comes only with Log event.
const BindCase kBindCases[] = {
    {"no library, Create Source", TestLibrary::kNone, {B::kCreateSource}, L"vantorlib.dll", {}},
    {"no library, Log event", TestLibrary::kNone, {B::kLogEvent}, L"vantorlib.dll", {}},
    {"library only in the working directory is not loaded",
     TestLibrary::kInWorkingDirectoryOnly,
     {B::kCreateSource},
     L"vantorlib.dll",
     {}},
    {"CreateNewEventSource missing",
     TestLibrary::kWithoutCreate,
     {B::kCreateSource},
     L"CreateNewEventSource",
     {Loaded()}},
    {"WriteJournalRecord missing only when first called",
     TestLibrary::kWithoutWrite,
     {B::kCreateSource, B::kLogEvent},
     L"WriteJournalRecord",
     {Loaded(), Created("Backup")}},
};

// Does not use the fixture, since which library lies beside the program differs from case to case.
class JournalBindTest : public ::testing::TestWithParam<BindCase> {};

TEST_P(JournalBindTest, ReportsTheRunTimeErrorAndEnds) {
  const BindCase& c = GetParam();
  harness::Sandbox sandbox("journal", c.library);
  RunningJournal journal(sandbox);
  journal.TypeInto(journal.source_name, u"Backup");
  journal.TypeInto(journal.event_desc, u"Disk nearly full");
  // Stops before the last click, which is handled on its own. Written as i + 1 < size, so a case
  // with one click skips the loop.
  for (size_t i = 0; i + 1 < c.clicks.size(); ++i) {
    EXPECT_FALSE(journal.ClickAndWait(c.clicks[i] == Button::kCreateSource ? journal.create_source
                                                                           : journal.post_record));
  }
  std::optional<MessageBoxSeen> report = journal.ClickAndWait(
      c.clicks.back() == Button::kCreateSource ? journal.create_source : journal.post_record);
  ASSERT_TRUE(report) << "no report";
  EXPECT_EQ(report->caption, L"journal");
  EXPECT_NE(report->text.find(c.named), std::wstring::npos)
      << std::string(report->text.begin(), report->text.end());
  EXPECT_EQ(report->buttons, std::vector<std::wstring>{L"OK"});
  // A timeout of 0 asks whether the program has ended yet. It must still be running, so that a
  // person can read the report before the window goes.
  EXPECT_EQ(journal.process().WaitForExit(0), std::nullopt) << "ended before the report closed";
  journal.CloseMessageBox(*report);
  std::optional<uint32_t> exit_code = journal.process().WaitForExit(kTimeoutMs);
  ASSERT_TRUE(exit_code) << "the program did not end";
  // A nonzero code sets this end apart from Exit and from closing the frame, which both give 0.
  EXPECT_NE(*exit_code, 0u);
  EXPECT_EQ(sandbox.Calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalBindTest, ::testing::ValuesIn(kBindCases),
                         harness::DescriptionName<BindCase>);

// ---------------------------------------------------------------------------
// What reached the system's event log: the window beside the bundled
// library, whose calls Wine's trace shows.

struct EventLogCase {
  const char* what;
  std::u16string source, desc;        // typed; a line feed in the description is the Enter key
  int event_id = 0, event_level = 1;  // positions chosen in the lists
  std::vector<Button> clicks;
  // The name in the ANSI code page and after the cut to 64 characters. It is also the source
  // registered for the run and the one expected in the trace.
  std::string source_bytes;  // what RegisterEventSourceA gets
  // The severity as a type, 1, 2 or 4, and the list position plus one. In the tables the type
  // comes first.
  uint32_t type = 0, number = 0;
  std::u16string text;  // the string as the event log has it
};

void PrintTo(const EventLogCase& c, std::ostream* os) { *os << c.what; }

const EventLogCase kEventLogCases[] = {
    {"untouched lists give number 1 and a warning",
     u"Backup",
     u"Disk nearly full",
     0,
     1,
     {B::kLogEvent},
     "Backup",
     2,
     1,
     u"Disk nearly full"},
    {"STOP gives an error, the fifth number 5",
     u"Backup",
     u"Disk nearly full",
     4,
     0,
     {B::kLogEvent},
     "Backup",
     1,
     5,
     u"Disk nearly full"},
    {"INFORMATION and the third number",
     u"Backup",
     u"Disk nearly full",
     2,
     2,
     {B::kLogEvent},
     "Backup",
     4,
     3,
     u"Disk nearly full"},
    {"second number",
     u"Backup",
     u"Disk nearly full",
     1,
     1,
     {B::kLogEvent},
     "Backup",
     2,
     2,
     u"Disk nearly full"},
    {"fourth number",
     u"Backup",
     u"Disk nearly full",
     3,
     2,
     {B::kLogEvent},
     "Backup",
     4,
     4,
     u"Disk nearly full"},
    {"a typed line break",
     u"Backup",
     u"12345\n67890",
     0,
     1,
     {B::kLogEvent},
     "Backup",
     2,
     1,
     u"12345\r\n67890"},
    {"outside ASCII in the ANSI code page",
     kAccented,
     u"Caf\u00e9 au lait \u00e0 No\u00ebl",
     0,
     1,
     {B::kLogEvent},
     Ansi(kAccented),
     2,
     1,
     u"Caf\u00e9 au lait \u00e0 No\u00ebl"},
    {"the source cut to 64 characters",
     k70,
     u"Disk nearly full",
     0,
     1,
     {B::kLogEvent},
     Narrow(k70.substr(0, 64)),
     2,
     1,
     u"Disk nearly full"},
    {"Create Source reaches no event log",
     u"VantorJournalSource",
     u"Disk nearly full",
     0,
     1,
     {B::kCreateSource, B::kLogEvent},
     "VantorJournalSource",
     2,
     1,
     u"Disk nearly full"},
};

class JournalEventLogTest : public ::testing::TestWithParam<EventLogCase> {};

// Shared by the table and the code page 932 test. A skip or a failed ASSERT returns only from this
// function, so callers should have nothing after it that depends on its success.
void ExpectOneRecord(const EventLogCase& c) {
  // Comes first, before the program starts, so a machine without the trace skips the test without
  // opening a window.
  harness::EventLogTrace trace;
  if (!trace.unavailable().empty()) GTEST_SKIP() << trace.unavailable();
  harness::RegisteredSource registered(c.source_bytes);
  harness::Sandbox sandbox("journal", TestLibrary::kBundled);
  RunningJournal journal(sandbox);
  journal.TypeInto(journal.source_name, c.source);
  journal.TypeInto(journal.event_desc, c.desc);
  if (c.event_id != 0) journal.Choose(journal.event_id, c.event_id);
  if (c.event_level != 1) journal.Choose(journal.event_level, c.event_level);
  // Each click must succeed without a message box. ClickAndWait also returns only when the status
  // line has changed, so the clicks cannot overlap.
  for (Button button : c.clicks)
    EXPECT_FALSE(journal.ClickAndWait(button == Button::kCreateSource ? journal.create_source
                                                                      : journal.post_record));
  EXPECT_EQ(TextOf(journal.status_bar), L"Event Log Record written OK");
  journal.Activate();
  // The program is ended through its own button and waited for before the trace is read, so its
  // calls are complete by then.
  Click(journal.exit);
  std::optional<uint32_t> exit_code = journal.process().WaitForExit(kTimeoutMs);
  ASSERT_TRUE(exit_code) << "the program did not end";
  EXPECT_EQ(*exit_code, 0u);
  // Asks by process id, which ties the calls to this run of the program.
  EXPECT_EQ(trace.CallsOf(journal.process().id()),
            harness::OneRecordCalls(c.source_bytes, c.type, c.number, c.text));
}

TEST_P(JournalEventLogTest, LogEventReportsOneRecordAndDeregisters) { ExpectOneRecord(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, JournalEventLogTest, ::testing::ValuesIn(kEventLogCases),
                         harness::DescriptionName<EventLogCase>);

TEST(JournalEventLog, DoubleByteTextInCodePage932) {
  // Run alone with LC_ALL=ja_JP.UTF-8: the typed text goes over in code
  // page 932, and its last character, 0x95 0x5C, ends in a backslash byte.
  if (GetACP() != 932) GTEST_SKIP() << "ANSI code page is " << GetACP();
  // Eleven characters, the fewest the window accepts for a description. The character with the
  // backslash byte also occurs twice before the end, so a conversion that handled text byte by
  // byte would go wrong inside the string too.
  const std::u16string text = u"\u65E5\u672C\u8A9E\u306E\u8868\u3067\u3059\u3002\u8868\u3068\u8868";
  // Five characters, just enough for a name, become ten bytes. The positions 2 and 2 give number 3
  // and type 4, as in the table.
  ExpectOneRecord({"code page 932",
                   u"\u65E5\u672C\u8868\u8868\u8868",
                   text,
                   2,
                   2,
                   {B::kLogEvent},
                   "\x93\xFA\x96\x7B\x95\x5C\x95\x5C\x95\x5C",
                   4,
                   3,
                   text});
}

// ---------------------------------------------------------------------------
// The end of the program.

TEST_F(JournalWindowTest, ExitEndsTheProgramAtOnce) {
  RunningJournal journal(sandbox_);
  // A name that would be accepted is in the field, so the empty list of calls below shows that
  // Exit itself asks nothing of the library.
  journal.TypeInto(journal.source_name, u"Backup");
  journal.Activate();
  Click(journal.exit);
  std::optional<uint32_t> exit_code = journal.process().WaitForExit(kTimeoutMs);
  ASSERT_TRUE(exit_code) << "the program did not end";
  EXPECT_EQ(*exit_code, 0u);
  EXPECT_EQ(sandbox_.Calls(), std::vector<Call>{});
}

TEST_F(JournalWindowTest, ClosingTheFrameEndsTheProgram) {
  RunningJournal journal(sandbox_);
  journal.Activate();
  // VK_MENU is the Alt key, so this is Alt+F4, the keyboard's way to close a window by its frame.
  // The window has to be in front, or the keys would close another.
  Press(VK_F4, VK_MENU);
  std::optional<uint32_t> exit_code = journal.process().WaitForExit(kTimeoutMs);
  ASSERT_TRUE(exit_code) << "the program did not end";
  // The same code as from the Exit button: closing the frame is an ordinary end, not an error.
  EXPECT_EQ(*exit_code, 0u);
}

}  // namespace
