// A loader that opens one given library file, whatever name it is asked
// for, and remembers what it was asked: a window's own lazy binding pointed
// at a test library.  POSIX only, as the window it serves.
#ifndef VANTOR_TESTS_HARNESS_LIBRARY_FILE_LOADER_H_
#define VANTOR_TESTS_HARNESS_LIBRARY_FILE_LOADER_H_

#include <dlfcn.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/dynamic_library.h"

namespace harness {

class LibraryFileLoader : public platform::LibraryLoader {
 public:
  explicit LibraryFileLoader(std::string file) : file_(std::move(file)) {}

  platform::LibraryHandle Open(const char* file_name) override {
    asked.emplace_back(file_name);
    return dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  void* Find(platform::LibraryHandle library, const char* name) override {
    return dlsym(library, name);
  }
  void Close(platform::LibraryHandle library) override {
    ++closed;
    dlclose(library);
  }

  std::vector<std::string> asked;  // the names the window asked for
  int closed = 0;

 private:
  std::string file_;
};

}  // namespace harness

#endif  // VANTOR_TESTS_HARNESS_LIBRARY_FILE_LOADER_H_
