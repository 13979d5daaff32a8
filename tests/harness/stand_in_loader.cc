/*
 * Acts as both loader and library: Open gives out the loader's own address as the handle, and Find
 * and Close compare with it to spot a foreign one. Calls are recorded and reported through on_step
 * before an answer is returned.
 */
#include "tests/harness/stand_in_loader.h"

#include <string_view>

namespace harness {

void StandInLoader::Step(const std::string& step) {
  if (on_step) on_step(step);
}

platform::LibraryHandle StandInLoader::Open(const char* file_name) {
  opened.emplace_back(file_name);
  Step(std::string("open ") + file_name);
  return loads ? this : nullptr;
}

void* StandInLoader::Find(platform::LibraryHandle library, const char* name) {
  found.emplace_back(name);
  if (library != this) {
    Step(std::string("find ") + name + " in a stranger");
    return nullptr;
  }
  Step(std::string("find ") + name);
  std::string_view wanted = name;
  if (wanted == VANTOR_CREATE_SOURCE_EXPORT && has_create) return reinterpret_cast<void*>(create_);
  if (wanted == VANTOR_WRITE_RECORD_EXPORT && has_write) return reinterpret_cast<void*>(write_);
  return nullptr;
}

void StandInLoader::Close(platform::LibraryHandle library) {
  // Closes of a foreign handle are counted too.
  ++closed;
  Step(library == this ? "close" : "close of a stranger");
}

}  // namespace harness
