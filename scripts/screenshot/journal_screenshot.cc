// Writes the README's picture of the window to the PNG file named on the
// command line: the window at its own size, with a record just written
// through the test library, in the same state as the Windows picture
// (scripts/screenshot/journal-windows).  Run with QT_QPA_PLATFORM=offscreen
// where there is no display.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdio>

#include "tests/harness/library_file_loader.h"
#include "tools/journal/qt/journal_window.h"

namespace {

template <typename Control>
Control* Find(JournalWindow& window, const char* name) {
  auto* control = window.findChild<Control*>(QString::fromLatin1(name));
  if (!control) {
    fprintf(stderr, "journal_screenshot: the window has no %s\n", name);
    exit(1);
  }
  return control;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 2) {
    fprintf(stderr, "usage: journal_screenshot FILE.png\n");
    return 2;
  }
  // The test library, whatever the window asks for: it answers 0 to every
  // call and keeps nothing, so no real journal is written.
  harness::LibraryFileLoader loader(VANTOR_TESTLIB_FILE);
  JournalWindow window(loader);
  window.show();
  QApplication::processEvents();

  // What the Windows script types and chooses, then Log event.
  Find<QLineEdit>(window, "SourceName")->setText(QStringLiteral("Backup"));
  Find<QPlainTextEdit>(window, "EventDesc")->setPlainText(QStringLiteral("Disk nearly full"));
  Find<QComboBox>(window, "EventID")->setCurrentIndex(2);     // 3
  Find<QComboBox>(window, "EventLevel")->setCurrentIndex(1);  // WARNING
  auto* logEvent = Find<QPushButton>(window, "PostRecord");
  logEvent->setFocus();
  logEvent->click();
  QApplication::processEvents();

  if (!window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    fprintf(stderr, "journal_screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
