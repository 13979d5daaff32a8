/*
 * Drives a JournalWindow with mouse and key events and turns what it shows into plain values that
 * tests can compare. A sandbox supplies the library file, the loader is built on that path, and
 * SetUp() opens the window on the loader and waits until it is active, which typing and focus
 * depend on. Presses go through Click(), where a timer records and dismisses message boxes while
 * the press is still being handled.
 */
#include "tools/journal/qt/tests/support/journal_window_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

// It stands outside the namespace because GoogleTest finds it by argument lookup, beside QString
// itself.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace journal_qt_test {

namespace {

std::string LibraryFileIn(const harness::Sandbox& sandbox) {
  return sandbox.folder() + "/lib/libvantorlib.so";
}

}  // namespace

QString Q(std::string_view name) {
  return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

BoxCloser::BoxCloser() {
  timer_.setInterval(10);
  // A modal box that runs its own event loop keeps the click from returning, but timers still fire
  // in that loop.
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    // The box is read before it is closed, since closing it may end its life.
    seen.push_back({box->windowTitle(), box->text(), box->icon(), int(box->buttons().size()),
                    ok && box->standardButtons() == QMessageBox::Ok});
    if (ok)
      QTest::mouseClick(ok, Qt::LeftButton);
    else
      box->reject();
  });
  timer_.start();
}

const char* ButtonName(Button button) {
  switch (button) {
    case Button::kCreateSource: return "CreateSource";
    case Button::kLogEvent: return "PostRecord";
    case Button::kExit: return "Command3";
  }
  return "";
}

// QChar and char16_t are both one 16-bit unit, so the length counts units: a character beyond
// U+FFFF counts as two.
QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

harness::Call AsPassed(const journal_test::ExpectedCall& call) {
  auto bytes = [](std::u16string_view text) { return ToQString(text).toUtf8().toStdString(); };
  switch (call.kind) {
    case journal_test::ExpectedCall::Kind::kLoad: return harness::Loaded();
    case journal_test::ExpectedCall::Kind::kCreate: return harness::Created(bytes(call.source));
    case journal_test::ExpectedCall::Kind::kWrite:
      return harness::Written(bytes(call.source), call.number, call.type, bytes(call.text));
  }
  return {};
}

Button ButtonOf(journal_test::Click click) {
  return click == journal_test::Click::kCreateSource ? kCreate : kLog;
}

// loader_ takes its path from sandbox_, so the class must declare sandbox_ first.
JournalWindowTest::JournalWindowTest(harness::TestLibrary library)
    : sandbox_("journal", library), loader_(LibraryFileIn(sandbox_)) {}

void JournalWindowTest::SetUp() {
  window_ = std::make_unique<JournalWindow>(loader_);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
}

void JournalWindowTest::TypeInto(std::string_view name, const QString& text) {
  QWidget* field = Control(name);
  QWidget* target = field;
  // A text edit handles mouse clicks in its viewport, while keys still go to the field itself.
  if (auto* edit = qobject_cast<QPlainTextEdit*>(field)) target = edit->viewport();
  QTest::mouseClick(target, Qt::LeftButton);
  // One character outside 1 to 0xFF, such as U+20AC, sends the whole text through the clipboard,
  // replacing what that held.
  const bool typable = std::all_of(text.begin(), text.end(),
                                   [](QChar c) { return c.unicode() != 0 && c.unicode() <= 0xFF; });
  if (!typable) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    return;
  }
  // For example, U+00E9 goes out as key 0xC9 with the small letter as its text.
  for (QChar c : text) {
    if (c == u'\n')
      QTest::keyClick(field, Qt::Key_Return);
    else if (c.unicode() < 0x80)
      QTest::keyClick(field, c.toLatin1());
    else  // Latin-1 keys carry the code of their capital letter
      QTest::sendKeyEvent(QTest::Click, field, Qt::Key(c.toUpper().unicode()), QString(c),
                          Qt::NoModifier);
  }
}

void JournalWindowTest::Choose(std::string_view name, int position) {
  auto* list = Control<QComboBox>(name);
  QTest::mouseClick(list, Qt::LeftButton);
  QAbstractItemView* view = list->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  // A release too soon after the list opened is taken for the end of the
  // opening click; a person is never that quick.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  // The rectangle is in viewport coordinates, and nothing scrolls here, so the entry must already
  // be in view.
  const QPoint at = view->visualRect(view->model()->index(position, 0)).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  ASSERT_TRUE(QTest::qWaitFor([view] { return !view->isVisible(); }));
}

std::vector<SeenBox> JournalWindowTest::Click(Button button) {
  BoxCloser closer;
  QTest::mouseClick(Control(ButtonName(button)), Qt::LeftButton);
  QTest::qWait(20);  // a box that should not be there would show up now
  return closer.seen;
}

// The key goes to whichever widget holds the focus after setFocus(), which may be a focus proxy of
// the named one.
void JournalWindowTest::PressOn(std::string_view name, Qt::Key key) {
  Control(name)->setFocus();
  QTest::keyClick(QApplication::focusWidget(), key);
}

std::vector<SeenBox> JournalWindowTest::CreateSourceNamed(const QString& name) {
  // TypeInto() adds to what the field holds, so the old name has to go first.
  Control<QLineEdit>("SourceName")->clear();
  TypeInto("SourceName", name);
  return Click(Button::kCreateSource);
}

}  // namespace journal_qt_test

int main(int argc, char** argv) {
  // No display is needed, and every run sees the same screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The constructor picks the platform, so the variable must be set by now; it also removes Qt's
  // own options from argv before GoogleTest reads it.
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
