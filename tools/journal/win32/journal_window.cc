#include "tools/journal/win32/journal_window.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/ansi_text.h"

namespace journal_win32 {

namespace {

using journal::ControlKind;
using journal::ControlSpec;

constexpr wchar_t kWindowClass[] = L"VantorJournalWindow";

// Control ids start above IDOK and IDCANCEL, which the dialog keyboard
// handling sends for Enter and Escape: neither may look like a click.
constexpr int kFirstControlId = 100;

// Room below a drop-down list's field for its opened list of items.
constexpr int kDroppedListItems = 8;

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::wstring Wide(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

JournalWindow::JournalWindow(HINSTANCE instance, journal::LibraryRoutines& library)
    : instance_(instance), journal_(*this, library), form_(journal::JournalForm()) {}

JournalWindow::~JournalWindow() { DeleteFonts(default_font_, status_font_); }

bool JournalWindow::Open(int show) {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance_;
  window_class.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&window_class)) return false;

  HDC screen = GetDC(nullptr);
  dpi_x_ = GetDeviceCaps(screen, LOGPIXELSX);
  dpi_y_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  stock_dpi_ = dpi_y_;
  stock_font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  MakeFonts();

  // The layout's width and height are those of the client area, with the
  // frame around it: an outer height of 3780 twips would leave a client
  // area that ends inside StatusBar, and the status line could not be read.
  // A fixed frame: nothing in the window follows a change of its size.
  const journal::TwipsRect& outer = form_.outer;
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame = {0, 0, journal::TwipsToPixels(outer.width, dpi_x_),
                journal::TwipsToPixels(outer.height, dpi_y_)};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  window_ = CreateWindowExW(0, kWindowClass, Wide(form_.caption).c_str(), style,
                            journal::TwipsToPixels(outer.left, dpi_x_),
                            journal::TwipsToPixels(outer.top, dpi_y_), frame.right - frame.left,
                            frame.bottom - frame.top, nullptr, nullptr, instance_, this);
  if (!window_) return false;

  // A window of a program aware of each monitor's scaling takes the
  // scaling of the monitor it opens on, which need not be the screen's.
  int dpi = WindowDpi();
  if (dpi != dpi_y_) {
    dpi_x_ = dpi_y_ = dpi;
    DeleteFonts(default_font_, status_font_);
    MakeFonts();
    FitFrame(nullptr);
  }
  CreateControls();
  StartUp();
  focus_before_deactivation_ = Control("CreateSource");
  ShowWindow(window_, show);
  UpdateWindow(window_);
  SetFocus(focus_before_deactivation_);
  return true;
}

int JournalWindow::Run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (MovesFocusOutOfMultiLineText(message)) continue;
    if (IsEscapeForMultiLineText(message)) continue;
    // Tab and Shift+Tab walk the controls as in a dialog.
    if (IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

// A multi-line text box takes every key it is given, Tab among them; here
// Tab and Shift+Tab leave it for the next or previous control all the same,
// so that the focus order holds from every control.
bool JournalWindow::MovesFocusOutOfMultiLineText(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_TAB) return false;
  if (message.hwnd != Control("EventDesc")) return false;
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  bool backwards = GetKeyState(VK_SHIFT) < 0;
  HWND next = GetNextDlgTabItem(window_, message.hwnd, backwards);
  if (next) SetFocus(next);
  return true;
}

// A multi-line text box that is handed Escape by the dialog keyboard
// handling takes itself for part of a dialog and posts WM_CLOSE to its
// parent: the window would close and the typed text be lost.  Escape does
// nothing here, as in every other control.
bool JournalWindow::IsEscapeForMultiLineText(const MSG& message) {
  if (message.message != WM_KEYDOWN && message.message != WM_KEYUP && message.message != WM_CHAR)
    return false;
  return message.wParam == VK_ESCAPE && message.hwnd == Control("EventDesc");
}

void JournalWindow::CreateControls() {
  controls_.assign(form_.controls.size(), nullptr);
  // Created in tab order, so that the dialog keyboard handling, which
  // follows the windows' order, walks the focus order of the table.
  std::vector<size_t> order(form_.controls.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
    return form_.controls[a].tab_index < form_.controls[b].tab_index;
  });
  for (size_t index : order)
    controls_[index] =
        CreateControl(form_.controls[index], kFirstControlId + static_cast<int>(index));
}

HWND JournalWindow::CreateControl(const ControlSpec& design, int id) {
  const wchar_t* window_class = L"STATIC";
  DWORD style = WS_CHILD | WS_VISIBLE;
  DWORD ex_style = 0;
  switch (design.kind) {
    case ControlKind::kLabel: style |= SS_LEFT | SS_NOPREFIX; break;
    case ControlKind::kTextBox:
      window_class = L"EDIT";
      style |= WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
      ex_style = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::kMultiLineTextBox:
      // Enter types a line break; the text wraps and scrolls, but shows no
      // scroll bars.
      window_class = L"EDIT";
      style |= WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
      ex_style = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::kButton:
      window_class = L"BUTTON";
      style |= WS_TABSTOP | BS_PUSHBUTTON;
      break;
    case ControlKind::kDropDownList:
      window_class = L"COMBOBOX";
      style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
      break;
  }
  if (design.bordered) style |= WS_BORDER;

  RECT place = PlaceOf(design);
  HWND control =
      CreateWindowExW(ex_style, window_class, Wide(design.caption).c_str(), style, place.left,
                      place.top, place.right - place.left, place.bottom - place.top, window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  SendMessageW(control, WM_SETFONT,
               reinterpret_cast<WPARAM>(design.status_font ? status_font_ : default_font_), FALSE);
  if (design.sizes_to_caption) SizeToCaption(control);
  if (design.kind == ControlKind::kDropDownList) FitDropDownHeight(control, design);
  return control;
}

// A control's rectangle in pixels at the window's DPI; a drop-down list's
// includes the room for its opened list.
RECT JournalWindow::PlaceOf(const ControlSpec& design) const {
  int x = journal::TwipsToPixels(design.rect.left, dpi_x_);
  int y = journal::TwipsToPixels(design.rect.top, dpi_y_);
  int width = journal::TwipsToPixels(design.rect.width, dpi_x_);
  int height = journal::TwipsToPixels(design.rect.height, dpi_y_);
  if (design.kind == ControlKind::kDropDownList) height *= 1 + kDroppedListItems;
  return {x, y, x + width, y + height};
}

// The default font is the system's, made for the screen's DPI; the status
// font is made from its points.  Both are made again for another DPI; the
// fonts they replace are deleted once no control uses them.
void JournalWindow::MakeFonts() {
  default_font_ = stock_font_;
  if (dpi_y_ != stock_dpi_) {
    LOGFONTW scaled;
    if (GetObjectW(stock_font_, sizeof scaled, &scaled) == sizeof scaled) {
      scaled.lfHeight = MulDiv(scaled.lfHeight, dpi_y_, stock_dpi_);
      if (HFONT font = CreateFontIndirectW(&scaled)) default_font_ = font;
    }
  }
  const journal::FontSpec& font = form_.status_font;
  status_font_ = CreateFontW(-static_cast<int>(std::lround(font.points * dpi_y_ / 72.0)), 0, 0, 0,
                             font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, Wide(font.family).c_str());
}

void JournalWindow::DeleteFonts(HFONT default_font, HFONT status_font) const {
  if (default_font && default_font != stock_font_) DeleteObject(default_font);
  if (status_font) DeleteObject(status_font);
}

// The window's DPI where the system can say (Windows 10 1607 and later),
// else the screen's.
int JournalWindow::WindowDpi() const {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  auto get_dpi = reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  UINT dpi = get_dpi ? get_dpi(window_) : 0;
  return dpi ? static_cast<int>(dpi) : dpi_y_;
}

// Gives the client area the layout's size at the window's DPI.  The frame
// is measured rather than computed: how much of it the system scales
// depends on the kind of DPI awareness it granted.
void JournalWindow::FitFrame(const RECT* suggested) {
  constexpr UINT kFlags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (suggested)
    SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top, kFlags);
  RECT outer, client;
  GetWindowRect(window_, &outer);
  GetClientRect(window_, &client);
  int width = journal::TwipsToPixels(form_.outer.width, dpi_x_);
  int height = journal::TwipsToPixels(form_.outer.height, dpi_y_);
  SetWindowPos(window_, nullptr, outer.left, outer.top,
               outer.right - outer.left - client.right + width,
               outer.bottom - outer.top - client.bottom + height, kFlags);
}

// The window moved to a monitor of another scaling, or the scaling
// changed: everything is laid out again from the table at the new DPI.
void JournalWindow::ChangeDpi(int dpi_x, int dpi_y, const RECT* suggested) {
  dpi_x_ = dpi_x;
  dpi_y_ = dpi_y;
  HFONT old_default = default_font_, old_status = status_font_;
  MakeFonts();
  FitFrame(suggested);
  for (size_t i = 0; i < controls_.size(); ++i) {
    const ControlSpec& design = form_.controls[i];
    HWND control = controls_[i];
    SendMessageW(control, WM_SETFONT,
                 reinterpret_cast<WPARAM>(design.status_font ? status_font_ : default_font_),
                 FALSE);
    RECT place = PlaceOf(design);
    SetWindowPos(control, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (design.sizes_to_caption) SizeToCaption(control);
    if (design.kind == ControlKind::kDropDownList) FitDropDownHeight(control, design);
  }
  DeleteFonts(old_default, old_status);
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void JournalWindow::SizeToCaption(HWND control) {
  std::wstring caption(static_cast<size_t>(GetWindowTextLengthW(control)), L'\0');
  GetWindowTextW(control, caption.data(), static_cast<int>(caption.size()) + 1);
  HDC dc = GetDC(control);
  HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size = {};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  SetWindowPos(control, nullptr, 0, 0, size.cx, size.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A closed drop-down list is as tall as its field and frame; the field's
// height is what makes it the layout's height.  Wine reports a field two
// pixels taller than it was set to, so the height is measured again after
// each setting and set once more from the value given, not the one read.
void JournalWindow::FitDropDownHeight(HWND control, const ControlSpec& design) {
  int height = journal::TwipsToPixels(design.rect.height, dpi_y_);
  LRESULT field = SendMessageW(control, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  if (field == CB_ERR) return;
  for (int round = 0; round < 2; ++round) {
    RECT rect;
    GetWindowRect(control, &rect);
    int difference = height - (rect.bottom - rect.top);
    if (difference == 0) return;
    field += difference;
    SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
  }
}

void JournalWindow::StartUp() {
  for (std::u16string_view item : journal::kEventIdItems)
    SendMessageW(Control("EventID"), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
  for (std::u16string_view item : journal::kEventLevelItems)
    SendMessageW(Control("EventLevel"), CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(Wide(item).c_str()));
  SendMessageW(Control("EventID"), CB_SETCURSEL, journal::kInitialEventIdSelection, 0);
  SendMessageW(Control("EventLevel"), CB_SETCURSEL, journal::kInitialEventLevelSelection, 0);
}

LRESULT CALLBACK JournalWindow::WindowProc(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<JournalWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  if (!self->window_) self->window_ = window;
  return self->Handle(message, wparam, lparam);
}

LRESULT JournalWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && lparam != 0) {
        OnClick(reinterpret_cast<HWND>(lparam));
        return 0;
      }
      break;
    case DM_GETDEFID:
      // The dialog keyboard handling clicks the default button on Enter.
      // The window has none: the push button with the focus stands in for
      // it, as Tab makes it do, so that Enter also clicks a button that got
      // the focus another way (Create Source at start-up).
      if (HWND focus = GetFocus();
          focus && GetParent(focus) == window_ &&
          (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON)))
        return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
      return 0;
    case WM_ACTIVATE:
      // Keep the focus where it was across a message box or a switch to
      // another program, as a dialog does.
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window_, focus)) focus_before_deactivation_ = focus;
      } else if (focus_before_deactivation_) {
        SetFocus(focus_before_deactivation_);
      }
      return 0;
    case WM_DPICHANGED:
      ChangeDpi(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

void JournalWindow::OnClick(HWND button) {
  if (button == Control("CreateSource")) {
    journal_.CreateSource(TextOf(Control("SourceName")));
  } else if (button == Control(journal::kLogEventButton)) {
    journal_.LogEvent(TextOf(Control("SourceName")), TextOf(Control("EventDesc")),
                      SelectionOf(Control("EventID")), SelectionOf(Control("EventLevel")));
  } else if (button == Control(journal::kExitButton)) {
    // Ends at once: no further message is handled.
    ExitProcess(0);
  }
}

void JournalWindow::EndWithRunTimeError(const journal::RunTimeError& error) {
  MessageBoxW(window_, Wide(platform::FromAnsi(error.Report())).c_str(),
              Wide(journal::kAppTitle).c_str(), MB_OK | MB_ICONSTOP);
  ExitProcess(journal::kRunTimeErrorExitCode);
}

void JournalWindow::ShowWarning(std::u16string_view text) {
  MessageBoxW(window_, Wide(text).c_str(), Wide(journal::kAppTitle).c_str(),
              MB_OK | MB_ICONEXCLAMATION);
}

void JournalWindow::StatusUpdate(std::u16string_view text) {
  HWND status = Control("StatusBar");
  SetWindowTextW(status, Wide(text).c_str());
  RedrawWindow(status, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

HWND JournalWindow::Control(std::string_view name) const {
  const ControlSpec& design = journal::FindControl(form_, name);
  return controls_[static_cast<size_t>(&design - form_.controls.data())];
}

std::u16string JournalWindow::TextOf(HWND control) const {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)), L'\0');
  int n = GetWindowTextW(control, text.data(), static_cast<int>(text.size()) + 1);
  text.resize(static_cast<size_t>(n));
  return std::u16string(text.begin(), text.end());
}

int JournalWindow::SelectionOf(HWND control) const {
  return static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0));
}

}  // namespace journal_win32
