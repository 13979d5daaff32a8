#include "platform/dynamic_library.h"

#include <windows.h>

namespace platform {

namespace {

// Takes the current directory out of the library search, so that a DLL
// planted wherever the tool happens to be started from is never loaded.
// Windows takes "" for that, but Wine ignores it; the program's own folder,
// searched first anyway, removes the current directory on both.  The folder
// is named in UTF-16: spelled in the ANSI code page, a name it lacks would
// come out by best fit as some other folder ("t∞" as "t8"), and that
// one would join the search.
void KeepCurrentDirectoryOutOfSearch() {
  // The longest path the system has, beyond MAX_PATH.
  std::wstring path(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) {
    SetDllDirectoryW(L"");
    return;
  }
  path.resize(n);
  size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) path.resize(slash);
  SetDllDirectoryW(path.c_str());
}

}  // namespace

std::string NativeLibraryName(const char* file_name) { return file_name; }

LibraryHandle OpenLibrary(const char* file_name) {
  static bool search_made_safe = false;
  if (!search_made_safe) {
    KeepCurrentDirectoryOutOfSearch();
    search_made_safe = true;
  }
  return reinterpret_cast<LibraryHandle>(LoadLibraryA(file_name));
}

void* FindExport(LibraryHandle library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(LibraryHandle library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace platform
