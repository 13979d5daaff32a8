// AddOrigin: registers the one event source named on its command line.
#ifndef VANTOR_TOOLS_ADD_ORIGIN_ADD_ORIGIN_H_
#define VANTOR_TOOLS_ADD_ORIGIN_ADD_ORIGIN_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"

// One run: `args` holds the program name and the arguments.  Returns the
// library status, or 1 when the run stopped at the argument check or at
// binding.
int32_t RunAddOrigin(std::vector<std::string> args, platform::LibraryLoader& loader, FILE* out);

#endif  // VANTOR_TOOLS_ADD_ORIGIN_ADD_ORIGIN_H_
