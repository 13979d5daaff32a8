// The window in this process, told that its DPI changed, as the system
// tells a window that moves to a monitor of another scaling: it lays
// itself out again from the layout table, frame, controls and fonts.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/dynamic_library.h"
#include "tools/journal/core/form_layout.h"
#include "tools/journal/core/library_routines.h"
#include "tools/journal/win32/journal_window.h"

namespace {

struct Pixels {
  int left, top, width, height;
  bool operator==(const Pixels&) const = default;
};

void PrintTo(const Pixels& p, std::ostream* os) {
  *os << "{" << p.left << ", " << p.top << ", " << p.width << ", " << p.height << "}";
}

int ToPixels(int twips, int dpi) { return (twips * dpi + 720) / 1440; }

Pixels InClientArea(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

LOGFONTW FontOf(HWND control) {
  LOGFONTW font = {};
  auto handle = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  GetObjectW(handle, sizeof font, &font);
  return font;
}

SIZE CaptionExtent(HWND control) {
  wchar_t caption[64] = {};
  int length = GetWindowTextW(control, caption, 64);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE extent = {};
  GetTextExtentPoint32W(dc, caption, length, &extent);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return extent;
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

TEST(JournalWindowDpiChange, LaysItselfOutAgainFromTheTable) {
  ASSERT_EQ(ScreenDpi(), 96) << "runs on the display at 96 DPI";
  journal::LibraryRoutines library(platform::SystemLibraryLoader());
  journal_win32::JournalWindow journal(GetModuleHandleW(nullptr), library);
  ASSERT_TRUE(journal.Open(SW_SHOWNOACTIVATE));
  HWND window = journal.window();
  const journal::FormSpec& form = journal::JournalForm();
  LOGFONTW stock = {};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock);

  // Up, down, up again and back: each layout comes from the table, not
  // from the one before it.
  for (int dpi : {144, 120, 192, 96}) {
    SCOPED_TRACE(testing::Message() << dpi << " DPI");
    RECT before;
    GetWindowRect(window, &before);
    // Where the system would put the window: the same corner, scaled.
    RECT suggested = {before.left + 7, before.top + 5, 0, 0};
    suggested.right = suggested.left + MulDiv(before.right - before.left, dpi, 96);
    suggested.bottom = suggested.top + MulDiv(before.bottom - before.top, dpi, 96);
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));

    RECT outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    EXPECT_EQ(outer.left, suggested.left);
    EXPECT_EQ(outer.top, suggested.top);
    EXPECT_EQ(client.right, ToPixels(form.outer.width, dpi));
    EXPECT_EQ(client.bottom, ToPixels(form.outer.height, dpi));

    for (const journal::ControlSpec& design : form.controls) {
      SCOPED_TRACE(std::string(design.name));
      HWND control = journal.Control(design.name);
      Pixels expected = {ToPixels(design.rect.left, dpi), ToPixels(design.rect.top, dpi),
                         ToPixels(design.rect.width, dpi), ToPixels(design.rect.height, dpi)};
      if (design.sizes_to_caption) {
        SIZE extent = CaptionExtent(control);
        expected.width = extent.cx;
        expected.height = extent.cy;
      }
      EXPECT_EQ(InClientArea(control), expected);
      LOGFONTW font = FontOf(control);
      if (design.status_font) {
        EXPECT_EQ(font.lfHeight, -std::lround(9.75 * dpi / 72));
        EXPECT_EQ(font.lfWeight, FW_BOLD);
        EXPECT_EQ(std::wstring(font.lfFaceName), L"MS Sans Serif");
      } else {
        EXPECT_EQ(font.lfHeight, MulDiv(stock.lfHeight, dpi, 96));
        EXPECT_EQ(std::wstring(font.lfFaceName), std::wstring(stock.lfFaceName));
      }
    }
  }
  // Back at the screen's DPI, the controls have the system's own font.
  EXPECT_EQ(SendMessageW(journal.Control("Label1"), WM_GETFONT, 0, 0),
            reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT)));
  DestroyWindow(window);
}

}  // namespace
