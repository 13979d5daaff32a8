/*
 * Puts the platform's free library functions behind the LibraryLoader interface, through one
 * object without state that is built on first use and shared by all callers.
 */
#include "platform/dynamic_library.h"

namespace platform {

namespace {

class SystemLoader : public LibraryLoader {
 public:
  LibraryHandle Open(const char* file_name) override { return OpenLibrary(file_name); }
  void* Find(LibraryHandle library, const char* name) override { return FindExport(library, name); }
  void Close(LibraryHandle library) override { CloseLibrary(library); }
};

}  // namespace

LibraryLoader& SystemLibraryLoader() {
  static SystemLoader loader;
  return loader;
}

}  // namespace platform
