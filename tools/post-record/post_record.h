// PostRecord: checks four arguments and writes one event record.
#ifndef VANTOR_TOOLS_POST_RECORD_POST_RECORD_H_
#define VANTOR_TOOLS_POST_RECORD_POST_RECORD_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"

// One run: `args` holds the program name and the arguments.  Returns the
// library status, or 1 when the run stopped at a check or at binding.
int32_t RunPostRecord(std::vector<std::string> args, platform::LibraryLoader& loader, FILE* out);

#endif  // VANTOR_TOOLS_POST_RECORD_POST_RECORD_H_
