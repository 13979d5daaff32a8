// Starting the window where none can be shown.  Qt's own answer is a fatal
// message and an abort, a crash where it found no screen, or a window that
// runs on where nobody can see it; journal says instead, in one line on
// standard error, that there is no display to open the window on, or that
// it cannot open the window and Qt's own reason, and exits with 1.
#ifndef VANTOR_TOOLS_JOURNAL_QT_NO_DISPLAY_H_
#define VANTOR_TOOLS_JOURNAL_QT_NO_DISPLAY_H_

#include <QtGlobal>
#include <string>
#include <vector>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

inline constexpr int kNoDisplayExitCode = 1;

// The line (with its newline) for the DISPLAY the program was started with,
// null where it was not set.
std::string NoDisplayMessage(const char* display);

// The line (with its newline) when Qt could not start or show the window
// for a reason of its own: Qt's messages, in order, each on the one line.
std::string QtFailureMessage(const std::vector<std::string>& reasons);

// Why Qt, started, has nowhere to show a window of widgets: no screen at
// all; null when it has.
const char* WhyNoScreen();

// Why no window Qt shows on its platform can be seen by anyone: it is one
// that draws into memory or nowhere; null when it is not.
const char* WhyUnseen();

// Why `window`, shown, cannot be seen: the platform made no window for it,
// or it puts only Vulkan surfaces on the screen and never what widgets
// paint; null when it can.
const char* WhyNotShown(const QWidget& window);

// While one lives, Qt's messages are held back.  A fatal one, which is how
// Qt reports that it cannot start its platform, ends the program with its
// line and kNoDisplayExitCode, as Fail() does; when the guard ends, the
// messages held back go out as Qt would have printed them.  The display is
// taken for the cause only when Qt said it could not connect to one and no
// Wayland display was named; where the Wayland plugin is missing, the line
// names the package that has it.
class NoDisplayGuard {
 public:
  NoDisplayGuard();
  ~NoDisplayGuard();
  NoDisplayGuard(const NoDisplayGuard&) = delete;
  NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;

  // Ends the program with the line: Qt's messages held so far are the
  // reason, `why` where Qt gave none.
  [[noreturn]] void Fail(const char* why);

  // Ends the program with the line: Qt's messages held so far, then `why`,
  // which is the reason whatever Qt said on the way.
  [[noreturn]] void FailBecause(const char* why);
};

#endif  // VANTOR_TOOLS_JOURNAL_QT_NO_DISPLAY_H_
