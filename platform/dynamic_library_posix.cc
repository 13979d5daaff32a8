#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform {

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

}  // namespace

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
  std::string name = NativeLibraryName(file_name);
  // A bare name: dlopen searches LD_LIBRARY_PATH, the program's RUNPATH and
  // the system folders, and never the current directory, except that it
  // takes an empty entry of LD_LIBRARY_PATH (what "/x:$LD_LIBRARY_PATH"
  // leaves when the variable was unset) for the current directory.  With
  // such an entry the search is done here, in the loader's order, without
  // it; a folder the user named, "." included, is the user's own choice.
  const char* search = getenv("LD_LIBRARY_PATH");
  std::vector<std::string> entries = search ? Entries(search) : std::vector<std::string>{};
  bool has_empty = false;
  for (const std::string& entry : entries) has_empty = has_empty || entry.empty();
  if (!has_empty) return dlopen(name.c_str(), kMode);

  for (const std::string& entry : entries) {
    if (entry.empty()) continue;
    if (LibraryHandle library = OpenIn(entry, name)) return library;
  }
  // The loader's own list holds the variable's entries too, the empty ones
  // as relative paths: only absolute folders are taken from it.
  for (const std::string& folder : LoaderSearchPath()) {
    if (folder.empty() || folder[0] != '/') continue;
    if (LibraryHandle library = OpenIn(folder, name)) return library;
  }
  return nullptr;
}

void* FindExport(LibraryHandle library, const char* name) {
  return dlsym(library, name);
}

void CloseLibrary(LibraryHandle library) { dlclose(library); }

}  // namespace platform
