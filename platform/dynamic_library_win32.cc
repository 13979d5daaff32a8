#include "platform/dynamic_library.h"

#include <windows.h>

namespace platform {

namespace {

// Takes the current directory out of the library search, so that a DLL
// planted wherever the tool happens to be started from is never loaded.
// Windows takes "" for that, but Wine ignores it; the program's own folder,
// searched first anyway, removes the current directory on both.
void KeepCurrentDirectoryOutOfSearch() {
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) {
    SetDllDirectoryA("");
    return;
  }
  char* slash = nullptr;
  for (char* p = path; *p; p = CharNextA(p)) {
    if (*p == '\\' || *p == '/') slash = p;
  }
  if (slash) *slash = '\0';
  SetDllDirectoryA(path);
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
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(LibraryHandle library) {
  FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace platform
