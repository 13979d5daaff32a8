// The messages that several console tools print, spelled out once for the
// tests.  They are written here by hand, never taken from the tools' own
// code, so that a wrong byte in a tool fails its tests.
#ifndef VANTOR_TESTS_HARNESS_CONSOLE_MESSAGES_H_
#define VANTOR_TESTS_HARNESS_CONSOLE_MESSAGES_H_

namespace harness {

inline constexpr char kLoadMessage[] =
    "Unable to load DLL.  Check for correct installation of Vantor\n";
inline constexpr char kFindMessage[] =
    "Unable to find function in DLL.  Check for correct installation of Vantor\n";
inline constexpr char kRangeMessage[] = "message no must be between 1 and 5\n";
inline constexpr char kSeverityMessage[] = "Severity must be I,W,or S\n";

}  // namespace harness

#endif  // VANTOR_TESTS_HARNESS_CONSOLE_MESSAGES_H_
