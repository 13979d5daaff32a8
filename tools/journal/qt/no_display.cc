#include "tools/journal/qt/no_display.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A byte as the one line shows it: a control character as '?'.
char Shown(char c) {
  // Where char is signed, a byte from 0x80 up would be negative and count as a control character,
  // turning UTF-8 letters into '?'.
  const unsigned char u = static_cast<unsigned char>(c);
  return (u < 0x20 || u == 0x7f) ? '?' : c;
}

// A value from the environment, shown on one line whatever it holds.
std::string Printable(const char* value) {
  std::string shown;
  for (const char* p = value; *p; ++p) shown += Shown(*p);
  return shown;
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// The log context only points at its strings, so they are copied; a null pointer becomes a null
// QByteArray, which the replay turns back into null.
struct HeldMessage {
  QtMsgType type;
  QByteArray file, function, category;
  int line;
  QString text;
};

std::vector<HeldMessage>& Held() {
  static std::vector<HeldMessage> held;
  return held;
}

// What the xcb platform says when no X server answers at DISPLAY.
bool IsNoDisplay(const HeldMessage& m) {
  return m.category == "qt.qpa.xcb" &&
         m.text.startsWith(QLatin1String("could not connect to display"));
}

// What Qt says when the Wayland platform, which it tries first in a
// Wayland session, is not installed.
bool IsNoWaylandPlugin(const HeldMessage& m) {
  return m.text.startsWith(QLatin1String("Could not find the Qt platform plugin \"wayland"));
}

// Said on the way whatever the platform, and never why no window shows.
bool IsBesideThePoint(const HeldMessage& m) {
  return m.type == QtDebugMsg || m.type == QtInfoMsg ||
         m.text.startsWith(QLatin1String("QStandardPaths:"));
}

// The line for Qt's messages held so far and then its fatal one, if any;
// `why`, the program's own finding, stands in where Qt said nothing, and
// ends the line whatever Qt said where it is `decisive`.
std::string FailureLine(const char* fatal, const char* why, bool decisive = false) {
  bool display = false, wayland = false;
  std::vector<std::string> reasons;
  for (const HeldMessage& m : Held()) {
    display = display || IsNoDisplay(m);
    wayland = wayland || IsNoWaylandPlugin(m);
    if (!IsBesideThePoint(m)) reasons.push_back(m.text.toLocal8Bit().toStdString());
  }
  // Qt falls back from a missing Wayland plugin to X, and X finds no
  // display; where a Wayland display was named, the plugin is the cause.
  if (display && !(wayland && IsSet("WAYLAND_DISPLAY")))
    return NoDisplayMessage(std::getenv("DISPLAY"));
  if (fatal) reasons.push_back(fatal);
  if (why && (reasons.empty() || decisive)) reasons.push_back(why);
  if (wayland) reasons.push_back("Qt's \"wayland\" plugin is in the package qt6-wayland");
  return QtFailureMessage(reasons);
}

[[noreturn]] void EndWith(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  // Nothing of the program has started that would need to end cleanly.
  std::_Exit(kNoDisplayExitCode);
}

// Qt's own handler, which prints a message as Qt does.
QtMessageHandler g_qt_handler = nullptr;

void Print(const HeldMessage& m) {
  const QMessageLogContext context(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                   m.function.isNull() ? nullptr : m.function.constData(),
                                   m.category.isNull() ? nullptr : m.category.constData());
  g_qt_handler(m.type, context, m.text);
}

// Whether Qt may end the program after this message: a developer asked
// for warnings (QT_FATAL_WARNINGS) or critical messages (QT_FATAL_CRITICALS)
// to abort it.  Qt counts them down before it does, which is not told here.
bool MayBeMadeFatal(QtMsgType type) {
  return ((type == QtWarningMsg || type == QtCriticalMsg) && IsSet("QT_FATAL_WARNINGS")) ||
         (type == QtCriticalMsg && IsSet("QT_FATAL_CRITICALS"));
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) EndWith(FailureLine(text.toLocal8Bit().constData(), nullptr));
  Held().push_back({type, QByteArray(context.file), QByteArray(context.function),
                    QByteArray(context.category), context.line, text});
  if (MayBeMadeFatal(type)) {
    // Held, it would die with the program: what was held goes out now.
    for (const HeldMessage& m : Held()) Print(m);
    Held().clear();
  }
}

}  // namespace

std::string NoDisplayMessage(const char* display) {
  std::string line = "journal: no display to open the window on";
  if (display && *display)
    line += " (cannot open DISPLAY=" + Printable(display) + ")";
  else
    line += " (DISPLAY is not set)";
  return line + "\n";
}

std::string QtFailureMessage(const std::vector<std::string>& reasons) {
  std::string line = "journal: cannot open the window:";
  for (const std::string& reason : reasons) {
    if (&reason != &reasons.front()) line += ';';
    // Runs of blanks and line breaks become one blank.
    bool blank = true;
    // With blank true at the start, each reason is set off from the ':' or ';' before it, and
    // trailing blanks vanish: "a\n b " and "c" give ": a b; c".
    for (char c : reason) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        blank = true;
        continue;
      }
      if (blank) line += ' ';
      blank = false;
      line += Shown(c);
    }
  }
  return line + "\n";
}

const char* WhyNoScreen() {
  // A window would take its size from a screen that is not there.
  return QGuiApplication::screens().isEmpty() ? "Qt found no screen" : nullptr;
}

const char* WhyUnseen() {
  // These two platforms draw into memory (offscreen) or nowhere (minimal),
  // for tests and tools: a window on either runs on with nobody to see it.
  // Qt names the platform without its options.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen"))
    return "Qt's offscreen platform (QT_QPA_PLATFORM) shows the window to no one";
  if (platform == QLatin1String("minimal"))
    return "Qt's minimal platform (QT_QPA_PLATFORM) shows the window to no one";
  return nullptr;
}

const char* WhyNotShown(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  if (!handle || !handle->handle()) return "Qt made no window on its platform";
  // This platform says so in a warning and then shows the window as though
  // it were one, on no screen at all: widgets are no Vulkan surface.
  if (QGuiApplication::platformName() == QLatin1String("vkkhrdisplay"))
    return "the vkkhrdisplay platform shows Vulkan surfaces only";
  return nullptr;
}

NoDisplayGuard::NoDisplayGuard() { g_qt_handler = qInstallMessageHandler(HoldMessage); }

NoDisplayGuard::~NoDisplayGuard() {
  qInstallMessageHandler(nullptr);
  for (const HeldMessage& m : Held()) Print(m);
  Held().clear();
}

void NoDisplayGuard::Fail(const char* why) {
  qInstallMessageHandler(nullptr);
  EndWith(FailureLine(nullptr, why));
}

void NoDisplayGuard::FailBecause(const char* why) {
  qInstallMessageHandler(nullptr);
  EndWith(FailureLine(nullptr, why, true));
}
