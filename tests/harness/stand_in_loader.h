// A loader that a unit test hands to a tool's core in place of the system's:
// its library is the test's own two routines, and it remembers every step
// of the binding, so that a test sees what was loaded, looked up and
// released, and in which order.
#ifndef VANTOR_TESTS_HARNESS_STAND_IN_LOADER_H_
#define VANTOR_TESTS_HARNESS_STAND_IN_LOADER_H_

#include <functional>
#include <string>
#include <vector>

#include "contract/vantorlib.h"
#include "platform/dynamic_library.h"

namespace harness {

class StandInLoader : public platform::LibraryLoader {
 public:
  StandInLoader(CreateNewEventSourceFn create, WriteJournalRecordFn write)
      : create_(create), write_(write) {}

  platform::LibraryHandle Open(const char* file_name) override;
  void* Find(platform::LibraryHandle library, const char* name) override;
  void Close(platform::LibraryHandle library) override;

  // What the library is like: whether it loads, and which exports it has.
  bool loads = true, has_create = true, has_write = true;

  // The names asked for, the exports looked up, and the releases.
  std::vector<std::string> opened, found;
  int closed = 0;

  // Told each step as it happens, for tests that put the steps beside the
  // routines' own calls: "open NAME", "find NAME", "close"; a handle this
  // loader never gave out makes "find NAME in a stranger" and "close of a
  // stranger".
  std::function<void(const std::string& step)> on_step;

 private:
  void Step(const std::string& step);

  CreateNewEventSourceFn create_;
  WriteJournalRecordFn write_;
};

}  // namespace harness

#endif  // VANTOR_TESTS_HARNESS_STAND_IN_LOADER_H_
