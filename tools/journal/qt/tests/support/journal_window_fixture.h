// The Qt window in the test's own process, driven as a person would: typed
// keys and mouse clicks on the offscreen platform, message boxes caught
// while they are open, and the test library (a fresh copy per test, opened
// through the window's own lazy binding) telling what it was called with.
#ifndef VANTOR_TOOLS_JOURNAL_QT_TESTS_SUPPORT_JOURNAL_WINDOW_FIXTURE_H_
#define VANTOR_TOOLS_JOURNAL_QT_TESTS_SUPPORT_JOURNAL_WINDOW_FIXTURE_H_

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/library_file_loader.h"
#include "tests/harness/sandbox.h"
#include "tools/journal/core/tests/click_cases.h"
#include "tools/journal/qt/journal_window.h"

// Readable failure messages.
void PrintTo(const QString& text, std::ostream* os);

namespace journal_qt_test {

QString Q(std::string_view name);

// A message box seen while it was open, then closed with its OK button.
struct SeenBox {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  bool ok_only = false;
};

// Looks for a modal message box while a click is being handled, records it
// and presses OK on it.  Armed around every click, so that an unexpected
// box cannot hang the test.
class BoxCloser {
 public:
  BoxCloser();
  std::vector<SeenBox> seen;

 private:
  QTimer timer_;
};

// The texts StatusBar was painted with.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QLabel* label) : label_(label) { label->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::Paint) painted.push_back(label_->text());
    return false;
  }
  std::vector<QString> painted;

 private:
  QLabel* label_;
};
enum class Button { kCreateSource, kLogEvent, kExit };

inline constexpr Button kCreate = Button::kCreateSource;
inline constexpr Button kLog = Button::kLogEvent;

// The button's object name, the form's name for it.
const char* ButtonName(Button button);

// The tables' texts and calls as the window holds and passes them: the
// tests' locale is UTF-8.
QString ToQString(std::u16string_view text);
harness::Call AsPassed(const journal_test::ExpectedCall& call);
Button ButtonOf(journal_test::Click click);

class JournalWindowTest : public testing::Test {
 protected:
  explicit JournalWindowTest(harness::TestLibrary library = harness::TestLibrary::kFull);

  void SetUp() override;

  template <typename T = QWidget>
  T* Control(std::string_view name) {
    T* control = window_->findChild<T*>(Q(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QLabel* StatusBar() { return Control<QLabel>("StatusBar"); }

  // Clicks into a text box and types; "\n" is the Return key.  A text with
  // a character no key gives (a NUL, one beyond Latin-1) is pasted instead,
  // as a person would have to.
  void TypeInto(std::string_view name, const QString& text);

  // Opens the list with the mouse and clicks the item at `position`.
  void Choose(std::string_view name, int position);

  // Clicks a button the way a person does; message boxes it opens are
  // recorded and closed with OK.
  std::vector<SeenBox> Click(Button button);

  // Gives the control the focus and presses `key` on it.
  void PressOn(std::string_view name, Qt::Key key);

  // Empties SourceName, types `name` into it and clicks Create Source.
  std::vector<SeenBox> CreateSourceNamed(const QString& name);

  harness::Sandbox sandbox_;
  harness::LibraryFileLoader loader_;  // the sandbox's copy, whatever the window asks for
  std::unique_ptr<JournalWindow> window_;
};

}  // namespace journal_qt_test

#endif  // VANTOR_TOOLS_JOURNAL_QT_TESTS_SUPPORT_JOURNAL_WINDOW_FIXTURE_H_
