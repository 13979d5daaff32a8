#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

std::string NativeLibraryName(const char* file_name) {
  std::string stem = file_name;
  size_t dot = stem.rfind('.');
  if (dot != std::string::npos && strcasecmp(stem.c_str() + dot, ".dll") == 0) stem.resize(dot);
  for (char& c : stem) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return "lib" + stem + ".so";
}

namespace {

constexpr int kMode = RTLD_NOW | RTLD_LOCAL;

std::vector<std::string> Entries(std::string_view list) {
  std::vector<std::string> entries;
  for (;;) {
    size_t colon = list.find(':');
    entries.emplace_back(list.substr(0, colon));
    if (colon == std::string_view::npos) return entries;
    list.remove_prefix(colon + 1);
  }
}

// The folders the loader would search for this program, in its order:
// LD_LIBRARY_PATH, the program's RUNPATH, the system folders.
std::vector<std::string> LoaderSearchPath() {
  std::vector<std::string> folders;
  void* self = dlopen(nullptr, RTLD_NOW);
  if (!self) return folders;
  Dl_serinfo size;
  if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof size) {
    std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<Dl_serinfo*>(storage.data());
    *info = size;
    if (dlinfo(self, RTLD_DI_SERINFO, info) == 0) {
      for (unsigned i = 0; i < info->dls_cnt; ++i)
        folders.emplace_back(info->dls_serpath[i].dls_name);
    }
  }
  dlclose(self);
  return folders;
}

LibraryHandle OpenIn(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path += name;
  return dlopen(path.c_str(), kMode);
}

// The program's own file, or a path that leads to the same folder.  The
// name it was started by is the cheapest to have; only when that name is
// itself a link must it be resolved, since the system resolves a folder
// that is a link, ".." after it included, when the library's path is
// opened.  A program that runs with more rights than its caller takes
// nothing from the caller's choice of name, and asks /proc.
std::string ProgramFile() {
  char path[PATH_MAX];
  auto started_as = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (getauxval(AT_SECURE) == 0 && started_as) {
    char target;
    if (strchr(started_as, '/') && readlink(started_as, &target, 1) < 0 && errno == EINVAL)
      return started_as;
    if (realpath(started_as, path)) return path;
  }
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
  // The folders of LD_LIBRARY_PATH, then the bundled library's beside the
  // program, then the system's.  The programs carry no RUNPATH for this: the
  // loader would search its folders for the C library too, at every start.
  // An empty entry of LD_LIBRARY_PATH (what "/x:$LD_LIBRARY_PATH" leaves
  // when the variable was unset) would mean the current directory to the
  // loader: it is skipped, and with one the system's folders are searched
  // here, in the loader's order, without it.  A folder the user named, "."
  // included, is the user's own choice.
  std::string name = NativeLibraryName(file_name);
  std::vector<std::string> folders;
  bool empty_entry = false;
  const char* search = secure_getenv("LD_LIBRARY_PATH");
  if (search && *search) {
    for (std::string& entry : Entries(search)) {
      if (entry.empty())
        empty_entry = true;
      else
        folders.push_back(std::move(entry));
    }
  }
  if (std::string own = ProgramFolder(); !own.empty()) {
    folders.push_back(own + "/" VANTOR_MODULE_FOLDER);
    folders.push_back(own + "/../lib");
  }
  for (const std::string& folder : folders) {
    if (LibraryHandle library = OpenIn(folder, name)) return library;
  }
  // A bare name: the system folders.
  if (!empty_entry) return dlopen(name.c_str(), kMode);
  // The loader's own list holds the variable's entries too, the empty ones
  // as relative paths: only absolute folders are taken from it.
  for (const std::string& folder : LoaderSearchPath()) {
    if (folder.empty() || folder[0] != '/') continue;
    if (LibraryHandle library = OpenIn(folder, name)) return library;
  }
  return nullptr;
}

void* FindExport(LibraryHandle library, const char* name) { return dlsym(library, name); }

void CloseLibrary(LibraryHandle library) { dlclose(library); }

}  // namespace platform
