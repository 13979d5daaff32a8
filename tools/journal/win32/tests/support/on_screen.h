// What a person sees of another process's windows, read from this one:
// windows found by class and caption, their texts and styles, places in
// twips, the pixels a label or an icon shows.  The window runs in another
// process, so each step of a test is followed by polling for its visible
// effect.
#ifndef VANTOR_TOOLS_JOURNAL_WIN32_TESTS_SUPPORT_ON_SCREEN_H_
#define VANTOR_TOOLS_JOURNAL_WIN32_TESTS_SUPPORT_ON_SCREEN_H_

#include <windows.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace journal_win32_test {

inline constexpr uint32_t kTimeoutMs = 20000;

bool WaitUntil(const std::function<bool()>& done, uint32_t timeout_ms = kTimeoutMs);

std::wstring ClassOf(HWND window);
std::wstring TextOf(HWND window);
std::string Utf8(const std::wstring& text);
LONG StyleOf(HWND window);
std::vector<HWND> Children(HWND parent);

// The visible top-level windows of one process with a given class.
std::vector<HWND> TopLevelWindows(uint32_t process, const wchar_t* window_class);

// This screen's dots per inch along LOGPIXELSX or LOGPIXELSY.
int Dpi(int axis);

// The size of `caption` on this screen in the system's font for controls.
SIZE CaptionExtent(const wchar_t* caption);

struct Twips {
  int left, top, width, height;
  bool operator==(const Twips&) const = default;
};

void PrintTo(const Twips& t, std::ostream* os);

int ToTwips(int pixels, int dpi);
int ToPixels(int twips, int dpi);

// A rectangle in twips, rounded to whole pixels of this screen as the
// window has to be: a pixel is 15 twips at 96 DPI.
Twips InPixelsOfThisScreen(Twips t);
Twips AsTwips(const RECT& r);

// A control's rectangle from the top left corner of its window's client area.
RECT InClientArea(HWND control);

// Which of the system's message-box icons a window shows ("stop",
// "question", "exclamation", "information" or "none").
const wchar_t* IconShown(HWND icon_control);

// How many pixels differ between a label's text on the screen and the same
// text (or `drawn`) drawn here in `font`, on the label's own background.
size_t PixelsUnlike(HWND label, HFONT font, const wchar_t* drawn = nullptr);

// The status line's font at a height of `pixels`.
HFONT BoldMsSansSerif(int pixels);

// What a message box shows.
struct MessageBoxSeen {
  std::wstring caption, text, icon;
  std::vector<std::wstring> buttons;
  HWND window = nullptr, ok = nullptr;
};

MessageBoxSeen Look(HWND box);

// A drop-down list's items, in order.
std::vector<std::wstring> Items(HWND list);

}  // namespace journal_win32_test

#endif  // VANTOR_TOOLS_JOURNAL_WIN32_TESTS_SUPPORT_ON_SCREEN_H_
