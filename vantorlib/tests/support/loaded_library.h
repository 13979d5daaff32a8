// For the tests that drive the built library as the tools do: loaded at run
// time by its file name, its two entry points called with owned strings,
// and many processes writing through it at once.
#ifndef VANTOR_VANTORLIB_TESTS_SUPPORT_LOADED_LIBRARY_H_
#define VANTOR_VANTORLIB_TESTS_SUPPORT_LOADED_LIBRARY_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "contract/vantorlib.h"

namespace loaded_library {

struct Library {
  CreateNewEventSourceFn create = nullptr;
  WriteJournalRecordFn write = nullptr;
};

// The library, loaded once; an entry point it lacks stays null.
const Library& Loaded();
bool LibraryLoaded();

int32_t Create(std::string name);
int32_t Write(std::string source, int32_t number, int32_t type, std::string text);

// Starts `processes` children at once, each running `body` with its index,
// and waits for them all.  Each child's result, 0 to 255, is its exit
// status; -1 for a child that did not exit.
std::vector<int> InProcesses(int processes, const std::function<int(int)>& body);

// Each of `processes` children registers "Writer<index>" and writes
// `records` information records numbered from 0 as their texts under it;
// 1 when registering failed, 2 when a write did.
std::vector<int> WritersAtOnce(int processes, int records);

}  // namespace loaded_library

#endif  // VANTOR_VANTORLIB_TESTS_SUPPORT_LOADED_LIBRARY_H_
