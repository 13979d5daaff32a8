/*
 * Resolves the library's two entry points on first use and calls them through the cached pointers.
 * Create and Write don't test those pointers, so LibraryLoaded must have returned true first.
 * WritersAtOnce runs its registering and writing loop through InProcesses, where forked children
 * report back only by exit status.
 */
#include "vantorlib/tests/support/loaded_library.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace loaded_library {

const Library& Loaded() {
  static Library library = [] {
    Library l;
    // The handle is never closed, because the cached pointers are good only while the library
    // stays mapped.
    void* handle = dlopen(VANTORLIB_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return l;
    l.create = reinterpret_cast<CreateNewEventSourceFn>(dlsym(handle, "CreateNewEventSource"));
    l.write = reinterpret_cast<WriteJournalRecordFn>(dlsym(handle, "WriteJournalRecord"));
    return l;
  }();
  return library;
}

bool LibraryLoaded() { return Loaded().create && Loaded().write; }
int32_t Create(std::string name) { return Loaded().create(name.data()); }
int32_t Write(std::string source, int32_t number, int32_t type, std::string text) {
  return Loaded().write(source.data(), number, type, text.data());
}

std::vector<int> InProcesses(int processes, const std::function<int(int)>& body) {
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    pid_t child = fork();
    // _exit keeps the child from running the parent's exit handlers or flushing its copied stdio
    // buffers.
    if (child == 0) _exit(body(p));
    children.push_back(child);
  }
  std::vector<int> results;
  for (pid_t child : children) {
    int status = 0;
    // A failed fork left -1 here, which waitpid would take to mean any child.
    bool waited = child > 0 && waitpid(child, &status, 0) == child;
    results.push_back(waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return results;
}

std::vector<int> WritersAtOnce(int processes, int records) {
  return InProcesses(processes, [records](int p) {
    std::string source = "Writer" + std::to_string(p);
    if (Create(source) != 0) return 1;
    for (int r = 0; r < records; ++r)
      if (Write(source, 1, VANTOR_TYPE_INFORMATION, std::to_string(r)) != 0) return 2;
    return 0;
  });
}

}  // namespace loaded_library
