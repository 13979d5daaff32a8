// journal.exe: the logging window.  Everything it decides is in the core.
#include <windows.h>

#include "platform/dynamic_library.h"
#include "tools/journal/core/library_routines.h"
#include "tools/journal/win32/journal_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  journal::LibraryRoutines library(platform::SystemLibraryLoader());
  journal_win32::JournalWindow window(instance, library);
  if (!window.Open(show)) return 1;
  return window.Run();
}
