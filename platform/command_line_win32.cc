#include "platform/command_line.h"

#include <windows.h>

#include "platform/ansi_text.h"

namespace platform {

// The UTF-16 line, not GetCommandLineA: the system converts that one with
// best fit, so a fullwidth quote or backslash would arrive as a real one
// and split or escape where the caller quoted nothing.  Split first, then
// each word converted once.
std::vector<std::string> ProgramArguments(int, char**) {
  std::u16string_view line(reinterpret_cast<const char16_t*>(GetCommandLineW()));
  std::vector<std::string> arguments;
  for (const std::u16string& word : SplitCommandLine(line)) arguments.push_back(ToAnsi(word));
  return arguments;
}

}  // namespace platform
