// The program's name and arguments.  On Windows the tools split the one ANSI
// command line themselves, by fixed rules that differ from the C runtime's;
// elsewhere there is no such line and argv is taken as the system gives it.
#ifndef VANTOR_PLATFORM_COMMAND_LINE_H_
#define VANTOR_PLATFORM_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whether a byte opens a double-byte character in the ANSI code page.
using LeadBytePredicate = bool (*)(unsigned char);

// Splits a command line into the program name (element 0) and the
// arguments.  With a predicate, a lead byte and the byte after it are one
// character whose second byte is never a blank, tab, backslash or quote.
std::vector<std::string> SplitCommandLine(std::string_view line,
                                          LeadBytePredicate is_lead = nullptr);

// The program name and arguments of this process.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace platform

#endif  // VANTOR_PLATFORM_COMMAND_LINE_H_
