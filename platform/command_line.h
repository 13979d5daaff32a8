// The program's name and arguments.  On Windows the tools split the
// command line themselves, by fixed rules that differ from the C runtime's,
// in the UTF-16 form the system keeps it in, and convert each word once;
// elsewhere there is no such line and argv is taken as the system gives it.
#ifndef VANTOR_PLATFORM_COMMAND_LINE_H_
#define VANTOR_PLATFORM_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi_text.h"

namespace platform {

// Splits a command line into the program name (element 0) and the
// arguments.  With a predicate, a lead byte and the byte after it are one
// character whose second byte is never a blank, tab, backslash or quote.
std::vector<std::string> SplitCommandLine(std::string_view line,
                                          LeadBytePredicate is_lead = nullptr);

// The same rules on the UTF-16 line, where no code unit is half of another
// character.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line);

// The program name and arguments of this process, as 8-bit strings of the
// ANSI code page on Windows (see ToAnsi: no character becomes a look-alike).
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace platform

#endif  // VANTOR_PLATFORM_COMMAND_LINE_H_
