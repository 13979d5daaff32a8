#include "platform/command_line.h"

#include <windows.h>

namespace platform {

namespace {
bool IsAnsiLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != 0; }
}  // namespace

std::vector<std::string> ProgramArguments(int, char**) {
  return SplitCommandLine(GetCommandLineA(), IsAnsiLeadByte);
}

}  // namespace platform
