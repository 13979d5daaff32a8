/*
 * Prepares standard output before the run can print to it, then turns the library status into the
 * process's exit code.
 */
#include <cstdio>

#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/dynamic_library.h"
#include "platform/exit_code.h"
#include "tools/add-origin/add_origin.h"

int main(int argc, char** argv) {
  platform::SetUpStandardOutput();
  int32_t status =
      RunAddOrigin(platform::ProgramArguments(argc, argv), platform::SystemLibraryLoader(), stdout);
  return platform::ExitCodeFor(status);
}
