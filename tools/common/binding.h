// How a console tool binds the library: load it by its file name, resolve
// exports by name, and print the shared installation message when either
// fails.  The library is released when the binding goes away, or earlier.
#ifndef VANTOR_TOOLS_COMMON_BINDING_H_
#define VANTOR_TOOLS_COMMON_BINDING_H_

#include <cstdio>

#include "platform/dynamic_library.h"

class Binding {
 public:
  Binding(platform::LibraryLoader& loader, FILE* out) : loader_(loader), out_(out) {}
  ~Binding() { Release(); }
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;

  // Loads the library; prints the load message when it cannot be loaded.
  bool Load();

  // Resolves an export; prints the find message and gives null when the
  // library lacks it.
  template <typename Fn>
  Fn Resolve(const char* name) {
    return reinterpret_cast<Fn>(ResolveAddress(name));
  }

  void Release();

 private:
  void* ResolveAddress(const char* name);

  platform::LibraryLoader& loader_;
  FILE* out_;
  platform::LibraryHandle library_ = nullptr;
};

#endif  // VANTOR_TOOLS_COMMON_BINDING_H_
