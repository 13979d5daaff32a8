#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <cctype>
#include <cstring>

namespace platform {

std::string NativeLibraryName(const char* file_name) {
  std::string stem = file_name;
  size_t dot = stem.rfind('.');
  if (dot != std::string::npos && strcasecmp(stem.c_str() + dot, ".dll") == 0)
    stem.resize(dot);
  for (char& c : stem) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return "lib" + stem + ".so";
}

LibraryHandle OpenLibrary(const char* file_name) {
  // A bare name: dlopen searches LD_LIBRARY_PATH, the program's RUNPATH and
  // the system folders, and never the current directory.
  return dlopen(NativeLibraryName(file_name).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindExport(LibraryHandle library, const char* name) {
  return dlsym(library, name);
}

void CloseLibrary(LibraryHandle library) { dlclose(library); }

}  // namespace platform
