// Starting the window where none can be shown.  Qt's own answer is a fatal
// message and an abort; journal says instead, in one line on standard error,
// that there is no display to open the window on, and exits with 1.  Where
// the display is not the cause (a platform plugin Qt lacks, say), the line
// passes Qt's own reason on.
#ifndef VANTOR_TOOLS_JOURNAL_QT_NO_DISPLAY_H_
#define VANTOR_TOOLS_JOURNAL_QT_NO_DISPLAY_H_

#include <string>
#include <vector>

inline constexpr int kNoDisplayExitCode = 1;

// The line (with its newline) for the DISPLAY the program was started with,
// null where it was not set.
std::string NoDisplayMessage(const char* display);

// The line (with its newline) when Qt could not start for a reason of its
// own: Qt's messages, in order, each on the one line.
std::string QtFailureMessage(const std::vector<std::string>& reasons);

// While one lives, Qt's messages are held back.  A fatal one, which is how
// Qt reports that it cannot start its platform, prints NoDisplayMessage for
// the environment and ends the program with kNoDisplayExitCode; when the
// guard ends, the messages held back go out as Qt would have printed them.
// The display is taken for the cause only when Qt said it could not
// connect to one; otherwise the line is QtFailureMessage.
class NoDisplayGuard {
 public:
  NoDisplayGuard();
  ~NoDisplayGuard();
  NoDisplayGuard(const NoDisplayGuard&) = delete;
  NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;
};

#endif  // VANTOR_TOOLS_JOURNAL_QT_NO_DISPLAY_H_
