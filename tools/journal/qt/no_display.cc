/*
 * Queues what Qt logs while the guard lives, and turns a fatal message into one line on standard
 * error and an exit. The guard's constructor installs HoldMessage, which appends to Held(); on a
 * fatal message FailureLine searches that queue to choose between the two texts. Otherwise the
 * destructor gives Qt its own handler back and replays the queue in order.
 */
#include "tools/journal/qt/no_display.h"

#include <QByteArray>
#include <QString>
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

std::string FailureLine(const QString& fatal) {
  bool display = false;
  std::vector<std::string> reasons;
  for (const HeldMessage& m : Held()) {
    display = display || IsNoDisplay(m);
    if (m.type != QtDebugMsg && m.type != QtInfoMsg)
      reasons.push_back(m.text.toLocal8Bit().toStdString());
  }
  if (display) return NoDisplayMessage(std::getenv("DISPLAY"));
  reasons.push_back(fatal.toLocal8Bit().toStdString());
  return QtFailureMessage(reasons);
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const std::string line = FailureLine(text);
    std::fputs(line.c_str(), stderr);
    // _Exit need not flush stdio, so the line is pushed out first.
    std::fflush(stderr);
    // Nothing of the program has started that would need to end cleanly.
    std::_Exit(kNoDisplayExitCode);
  }
  Held().push_back({type, QByteArray(context.file), QByteArray(context.function),
                    QByteArray(context.category), context.line, text});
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

NoDisplayGuard::NoDisplayGuard() { qInstallMessageHandler(HoldMessage); }

NoDisplayGuard::~NoDisplayGuard() {
  // Comes before the replay: HoldMessage would append to the vector being walked and print
  // nothing.
  qInstallMessageHandler(nullptr);
  for (const HeldMessage& m : Held()) {
    const QMessageLogContext context(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                     m.function.isNull() ? nullptr : m.function.constData(),
                                     m.category.isNull() ? nullptr : m.category.constData());
    qt_message_output(m.type, context, m.text);
  }
  Held().clear();
}
