#include "tools/journal/win32/tests/support/on_screen.h"

#include <chrono>
#include <thread>

namespace journal_win32_test {

// ---------------------------------------------------------------------------
// Waiting for what the window does: it runs in another process, so each
// step is followed by polling for its visible effect.

bool WaitUntil(const std::function<bool()>& done, uint32_t timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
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

std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  text.resize(copied);
  return text;
}

std::string Utf8(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n,
                      nullptr, nullptr);
  return utf8;
}

LONG StyleOf(HWND window) { return GetWindowLongW(window, GWL_STYLE); }

namespace {

BOOL CALLBACK AddChild(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

}  // namespace

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(parent, AddChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

namespace {

struct WindowSearch {
  uint32_t process;
  const wchar_t* window_class;
  std::vector<HWND> found;
};

BOOL CALLBACK AddIfSought(HWND window, LPARAM param) {
  auto* s = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == s->process && IsWindowVisible(window) && ClassOf(window) == s->window_class)
    s->found.push_back(window);
  return TRUE;
}

}  // namespace

std::vector<HWND> TopLevelWindows(uint32_t process, const wchar_t* window_class) {
  WindowSearch search{process, window_class, {}};
  EnumWindows(AddIfSought, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// ---------------------------------------------------------------------------
// Twips on this screen.

int Dpi(int axis) {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, axis);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// The size of `caption` on this screen in the system's font for controls.
SIZE CaptionExtent(const wchar_t* caption) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
  SIZE extent{};
  GetTextExtentPoint32W(screen, caption, static_cast<int>(wcslen(caption)), &extent);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return extent;
}

void PrintTo(const Twips& t, std::ostream* os) {
  *os << "{" << t.left << ", " << t.top << ", " << t.width << ", " << t.height << "}";
}

int ToTwips(int pixels, int dpi) { return (pixels * 1440 + dpi / 2) / dpi; }
int ToPixels(int twips, int dpi) { return (twips * dpi + 720) / 1440; }

// A rectangle in twips, rounded to whole pixels of this screen as the
// window has to be: a pixel is 15 twips at 96 DPI.
Twips InPixelsOfThisScreen(Twips t) {
  int x = Dpi(LOGPIXELSX), y = Dpi(LOGPIXELSY);
  return {ToTwips(ToPixels(t.left, x), x), ToTwips(ToPixels(t.top, y), y),
          ToTwips(ToPixels(t.width, x), x), ToTwips(ToPixels(t.height, y), y)};
}

Twips AsTwips(const RECT& r) {
  int x = Dpi(LOGPIXELSX), y = Dpi(LOGPIXELSY);
  return {ToTwips(r.left, x), ToTwips(r.top, y), ToTwips(r.right - r.left, x),
          ToTwips(r.bottom - r.top, y)};
}

// A control's rectangle from the top left corner of its window's client area.
RECT InClientArea(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// ---------------------------------------------------------------------------
// Which of the system's message-box icons a window shows, found by drawing
// each of them here and comparing with the screen's pixels.

namespace {

std::vector<COLORREF> Pixels(HDC source, int x, int y, int size) {
  HDC dc = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateCompatibleBitmap(source, size, size);
  HGDIOBJ old = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, size, size, source, x, y, SRCCOPY);
  std::vector<COLORREF> pixels;
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) pixels.push_back(GetPixel(dc, i, j));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

}  // namespace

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
  size_t fewest = shown.size() / 20;  // at most 5% of the pixels may differ
  for (const Candidate& c : candidates) {
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    HGDIOBJ old = SelectObject(dc, bitmap);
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
size_t PixelsUnlike(HWND label, HFONT font, const wchar_t* drawn) {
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
    WaitUntil([&] { return std::wstring(IconShown(icon)) != L"none"; }, 3000);
    seen.icon = IconShown(icon);
  }
  return seen;
}

HFONT BoldMsSansSerif(int pixels) {
  return CreateFontW(-pixels, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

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

}  // namespace journal_win32_test
