// The Qt window from the keyboard: the focus order, Enter and Return on a
// button, and no default button or access key to click one unasked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "tools/journal/qt/tests/support/journal_window_fixture.h"

namespace {

using harness::Call;
using harness::Created;
using harness::Loaded;
using harness::Written;
using journal_qt_test::BoxCloser;
using journal_qt_test::JournalWindowTest;

TEST_F(JournalWindowTest, FocusStartsOnCreateSourceAndTabFollowsTheFocusOrder) {
  const QStringList order = {"CreateSource", "PostRecord", "SourceName", "EventDesc",
                             "EventID",      "EventLevel", "Command3"};
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  // The constructor gives the focus to the first control of the focus order, and it takes effect
  // when the window becomes active.
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "CreateSource");
  // Text typed into the description does not stop Tab from moving on.
  TypeInto("EventDesc", "some words");
  // Both rounds count from this button, wherever the typing above left the focus.
  Control("CreateSource")->setFocus();
  QStringList forward, backward;
  for (int i = 0; i < order.size(); ++i) {
    // Each key goes to the control that has the focus at that moment, so one that kept Tab for
    // itself would show up as a repeated name.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    forward << QApplication::focusWidget()->objectName();
  }
  // Seven Tabs from CreateSource reach PostRecord first and wrap round to CreateSource last, hence
  // the order with its first name moved to the end.
  EXPECT_EQ(forward, (order.mid(1) << "CreateSource"));
  for (int i = 0; i < order.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    // Shift+Tab reaches Command3 first and CreateSource last; prepending turns that round, so the
    // list can be compared with `order` directly.
    backward.prepend(QApplication::focusWidget()->objectName());
  }
  EXPECT_EQ(backward, order);
  // A description that took Tab as input would now hold tab characters as well.
  EXPECT_EQ(Control<QPlainTextEdit>("EventDesc")->toPlainText(), "some words");
}

TEST_F(JournalWindowTest, NoDefaultButtonAndNoAccessKeys) {
  TypeInto("SourceName", "Backup");
  // With both fields filled, a stray click on either of the first two buttons would pass the
  // checks on the input and show in the status line and the calls. A stray click on Command3 would
  // show in neither, which is why the signals are counted too.
  TypeInto("EventDesc", "Disk nearly full");
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  for (const char* name : {"CreateSource", "PostRecord", "Command3"})
    spies.push_back(
        std::make_unique<QSignalSpy>(Control<QPushButton>(name), &QPushButton::clicked));
  BoxCloser closer;
  QWidget* source = Control("SourceName");
  source->setFocus();
  QTest::keyClick(source, Qt::Key_Return);
  QTest::keyClick(source, Qt::Key_Enter);
  QTest::keyClick(source, Qt::Key_Escape);
  // Alt with each caption's letters, as if an access key had been marked.
  for (char letter : std::string("CREATSOUNLGVXI")) {
    // Qt's letter keys are consecutive, so 'C' gives Key_A + 2, which is Key_C.
    QTest::keyClick(window_.get(), Qt::Key(Qt::Key_A + (letter - 'A')), Qt::AltModifier);
  }
  QTest::qWait(300);  // a button pressed by a shortcut clicks after a short delay
  for (auto& spy : spies) EXPECT_EQ(spy->count(), 0);
  EXPECT_TRUE(closer.seen.empty());
  EXPECT_EQ(StatusBar()->text(), "Ready");
  EXPECT_TRUE(sandbox_.Calls().empty());
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(JournalWindowTest, EnterOrReturnClicksTheFocusedButton) {
  TypeInto("SourceName", "Backup");
  TypeInto("EventDesc", "Disk nearly full");
  struct Case {
    const char* button;
    Qt::Key key;
    QString status;
    Call call;
  } cases[] = {
      {"CreateSource", Qt::Key_Return, "Source < \u2068Backup\u2069> Created OK",
       Created("Backup")},
      {"PostRecord", Qt::Key_Return, "Event Log Record written OK",
       Written("Backup", 1, 2, "Disk nearly full")},
      {"CreateSource", Qt::Key_Enter, "Source < \u2068Backup\u2069> Created OK", Created("Backup")},
      {"PostRecord", Qt::Key_Enter, "Event Log Record written OK",
       Written("Backup", 1, 2, "Disk nearly full")}};
  // The library is loaded once, by the first accepted click, so its entry heads the list and isn't
  // repeated for each row.
  std::vector<Call> calls = {Loaded()};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + (c.key == Qt::Key_Enter ? " Enter" : " Return"));
    // Back to the opening text, so a key that does nothing can't pass on an earlier row's result.
    StatusBar()->setText("Ready");
    BoxCloser closer;
    PressOn(c.button, c.key);
    calls.push_back(c.call);
    EXPECT_TRUE(closer.seen.empty());
    EXPECT_EQ(StatusBar()->text(), c.status);
    // The whole record is compared, two entries after the first row and five after the last, so a
    // key that clicked twice would fail here.
    EXPECT_EQ(sandbox_.Calls(), calls);
  }
}

}  // namespace
