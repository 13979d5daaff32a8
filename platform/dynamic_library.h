// Binding a library at run time by its Windows file name, on every system:
// the three operations of LoadLibraryA, GetProcAddress and FreeLibrary.
#ifndef VANTOR_PLATFORM_DYNAMIC_LIBRARY_H_
#define VANTOR_PLATFORM_DYNAMIC_LIBRARY_H_

#include <string>

namespace platform {

using LibraryHandle = void*;

// Loads a library by its bare file name, with the system's usual search but
// never the current directory.  Null when it cannot be loaded.
LibraryHandle OpenLibrary(const char* file_name);

// The address of an export by its exact name, or null.
void* FindExport(LibraryHandle library, const char* name);

// Releases a library; the outcome is not looked at.
void CloseLibrary(LibraryHandle library);

// The file the system loader is asked for: the Windows name itself on
// Windows, "libNAME.so" for "NAME.DLL" (in any case) elsewhere.
std::string NativeLibraryName(const char* file_name);

// The same three operations behind an interface, so that a tool's core can
// be driven with a stand-in loader.
class LibraryLoader {
 public:
  virtual ~LibraryLoader() = default;
  virtual LibraryHandle Open(const char* file_name) = 0;
  virtual void* Find(LibraryHandle library, const char* name) = 0;
  virtual void Close(LibraryHandle library) = 0;
};

// The one each tool's main() hands its core; tests hand in their own.
LibraryLoader& SystemLibraryLoader();

}  // namespace platform

#endif  // VANTOR_PLATFORM_DYNAMIC_LIBRARY_H_
