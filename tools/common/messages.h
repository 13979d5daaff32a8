// The console tools' shared messages, byte for byte.
#ifndef VANTOR_TOOLS_COMMON_MESSAGES_H_
#define VANTOR_TOOLS_COMMON_MESSAGES_H_

namespace messages {

inline constexpr char kLoadFailed[] =
    "Unable to load DLL.  Check for correct installation of Vantor\n";
inline constexpr char kExportMissing[] =
    "Unable to find function in DLL.  Check for correct installation of Vantor\n";
// Takes an int, so callers cast the status; -2 prints as <-2>.
inline constexpr char kCallFailed[] = "Call to DLL returned error <%d>\n";
// The bounds are plain text here: a change to VANTOR_MESSAGE_MIN or VANTOR_MESSAGE_MAX does not
// reach this message.
inline constexpr char kMessageNumberRefused[] = "message no must be between 1 and 5\n";
inline constexpr char kSeverityRefused[] = "Severity must be I,W,or S\n";

}  // namespace messages

#endif  // VANTOR_TOOLS_COMMON_MESSAGES_H_
