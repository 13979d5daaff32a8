#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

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

namespace {

// The program's own file, links resolved.  The name it was started by,
// resolved, is the same file and costs far less to find than asking /proc;
// but a program that runs with more rights than its caller takes nothing
// from the caller's choice of name.
std::string ProgramFile() {
  char path[PATH_MAX];
  auto started_as = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (getauxval(AT_SECURE) == 0 && started_as && realpath(started_as, path)) return path;
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  return std::string(path, static_cast<size_t>(n));
}

// The program's own folder, where an installed tree (in its private module
// folder) and the build (in lib) keep the bundled library beside it.  Empty
// when it cannot be told.
std::string ProgramFolder() {
  std::string program = ProgramFile();
  size_t slash = program.rfind('/');
  if (slash == std::string::npos) return std::string();
  return program.substr(0, slash);
}

}  // namespace

LibraryHandle OpenLibrary(const char* file_name) {
  // The folders of LD_LIBRARY_PATH, then the bundled library's, then the
  // system's.  The programs carry no RUNPATH for this: the loader would
  // search its folder for the C library too, at every start.  An empty entry
  // of LD_LIBRARY_PATH, which would mean the current directory, is skipped.
  constexpr int kFlags = RTLD_NOW | RTLD_LOCAL;
  std::string name = NativeLibraryName(file_name);
  std::vector<std::string> folders;
  if (const char* paths = secure_getenv("LD_LIBRARY_PATH")) {
    std::string_view rest = paths;
    while (!rest.empty()) {
      size_t colon = std::min(rest.find(':'), rest.size());
      if (colon > 0) folders.emplace_back(rest.substr(0, colon));
      rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
  }
  if (std::string own = ProgramFolder(); !own.empty()) {
    folders.push_back(own + "/" VANTOR_MODULE_FOLDER);
    folders.push_back(own + "/../lib");
  }
  for (const std::string& folder : folders) {
    if (LibraryHandle library = dlopen((folder + "/" + name).c_str(), kFlags)) return library;
  }
  // A bare name: the system folders.
  return dlopen(name.c_str(), kFlags);
}

void* FindExport(LibraryHandle library, const char* name) {
  return dlsym(library, name);
}

void CloseLibrary(LibraryHandle library) { dlclose(library); }

}  // namespace platform
