// fJournal as a Win32 window: the controls come from the core's layout
// table, the clicks go to the core, and the core's answers come back as a
// message box or a new status line.
#ifndef VANTOR_TOOLS_JOURNAL_WIN32_JOURNAL_WINDOW_H_
#define VANTOR_TOOLS_JOURNAL_WIN32_JOURNAL_WINDOW_H_

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "tools/journal/core/form_layout.h"
#include "tools/journal/core/journal.h"
#include "tools/journal/core/library_routines.h"

namespace journal_win32 {

class JournalWindow : public journal::JournalView {
 public:
  JournalWindow(HINSTANCE instance, journal::LibraryRoutines& library);
  ~JournalWindow() override;
  JournalWindow(const JournalWindow&) = delete;
  JournalWindow& operator=(const JournalWindow&) = delete;

  // Creates the window and its controls, runs start-up and shows it.
  bool Open(int show);

  // The message loop; returns the exit code once the window is closed.
  int Run();

  void ShowWarning(std::u16string_view text) override;
  void StatusUpdate(std::u16string_view text) override;
  [[noreturn]] void EndWithRunTimeError(const journal::RunTimeError& error) override;

  // The window, and one of its controls by its name in the layout table.
  HWND window() const { return window_; }
  HWND Control(std::string_view name) const;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  bool MovesFocusOutOfMultiLineText(const MSG& message);
  bool IsEscapeForMultiLineText(const MSG& message);
  void CreateControls();
  HWND CreateControl(const journal::ControlSpec& design, int id);
  RECT PlaceOf(const journal::ControlSpec& design) const;
  void SizeToCaption(HWND control);
  void FitDropDownHeight(HWND control, const journal::ControlSpec& design);
  void MakeFonts();
  void DeleteFonts(HFONT default_font, HFONT status_font) const;
  int WindowDpi() const;
  void FitFrame(const RECT* suggested);
  void ChangeDpi(int dpi_x, int dpi_y, const RECT* suggested);
  void StartUp();
  void OnClick(HWND button);

  std::u16string TextOf(HWND control) const;
  int SelectionOf(HWND control) const;

  HINSTANCE instance_;
  journal::Journal journal_;
  const journal::FormSpec& form_;
  HWND window_ = nullptr;
  HFONT stock_font_ = nullptr;  // the system's default font, made for stock_dpi_
  int stock_dpi_ = 96;
  HFONT default_font_ = nullptr;
  HFONT status_font_ = nullptr;
  HWND focus_before_deactivation_ = nullptr;
  int dpi_x_ = 96, dpi_y_ = 96;
  std::vector<HWND> controls_;  // in the order of the layout table
};

}  // namespace journal_win32

#endif  // VANTOR_TOOLS_JOURNAL_WIN32_JOURNAL_WINDOW_H_
