// How the Qt window's program ends: Exit, Return on Exit and the frame's
// close end it with 0; a library or routine that cannot be bound is
// reported and ends it with failure.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <ostream>
#include <vector>

#include "tests/harness/case_name.h"
#include "tools/journal/core/tests/binding_cases.h"
#include "tools/journal/qt/tests/support/journal_window_fixture.h"

namespace {

using harness::Call;
using journal_qt_test::AsPassed;
using journal_qt_test::ButtonOf;
using journal_qt_test::JournalWindowTest;
using journal_qt_test::SeenBox;
using journal_qt_test::ToQString;

// Runs the application's event loop while `drive` acts on the window, and
// gives back the loop's exit code.
int RunUntilEnd(const std::function<void()>& drive) {
  // The zero delay holds `drive` back until exec() is running: an exit() called before the loop
  // starts would be lost, and the loop would then run until the guard fires.
  QTimer::singleShot(0, drive);
  QTimer guard;  // the program failed to end
  guard.setSingleShot(true);
  // 99 is neither the 0 of Exit nor the 1 of a run-time error, so a caller can tell a hang from a
  // real end. The guard is local and stops when this function returns, so it can't end a later
  // test's loop.
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(10000);
  return QApplication::exec();
}

class CloseCounter : public QObject {
 public:
  // Returning false lets the event go on to the window, so counting changes nothing about how it
  // closes.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) ++closes;
    return false;
  }
  int closes = 0;
};

TEST_F(JournalWindowTest, ExitEndsTheProgramAtOnce) {
  CloseCounter counter;
  window_->installEventFilter(&counter);
  TypeInto("SourceName", "Backup");
  const int code = RunUntilEnd([&] { QTest::mouseClick(Control("Command3"), Qt::LeftButton); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(counter.closes, 0) << "Exit handled a further event";
  EXPECT_TRUE(sandbox_.Calls().empty());
}

TEST_F(JournalWindowTest, ReturnOnExitEndsTheProgram) {
  const int code = RunUntilEnd([&] { PressOn("Command3", Qt::Key_Return); });
  EXPECT_EQ(code, 0);
}

TEST_F(JournalWindowTest, ClosingTheFrameEndsTheProgram) {
  // Closing the QWindow sends the widget a close event, as the frame's button does. Once the last
  // visible window has closed, Qt ends the loop with 0.
  const int code = RunUntilEnd([&] { window_->windowHandle()->close(); });
  EXPECT_EQ(code, 0);
}

class BindingTest : public JournalWindowTest,
                    public testing::WithParamInterface<journal_test::BindingCase> {
 protected:
  // The library is picked while the fixture is being built, before the window exists; gtest has
  // the parameter ready by then.
  BindingTest() : JournalWindowTest(GetParam().library) {}
};

TEST_P(BindingTest, ReportShownAndTheProgramEndsWithFailure) {
  const journal_test::BindingCase& c = GetParam();
  if (c.not_on_linux) GTEST_SKIP() << c.not_on_linux;
  TypeInto("SourceName", "Backup");
  TypeInto("EventDesc", "Disk nearly full");
  std::vector<SeenBox> boxes;
  QString status_at_report;
  const int code = RunUntilEnd([&] {
    for (journal_test::Click click : c.clicks) {
      // Read before each click, so after the loop it holds the text that the last click started
      // from.
      status_at_report = StatusBar()->text();
      for (const SeenBox& box : Click(ButtonOf(click))) boxes.push_back(box);
    }
  });
  // exit() only marks the loop to end: the remaining clicks of the row still run before exec()
  // returns. The single box expected below therefore also shows that they report nothing more.
  EXPECT_NE(code, 0);
  EXPECT_NE(code, 99) << "the program did not end";
  EXPECT_EQ(code, 1) << "the exit code of a run-time error";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "journal");
  // Only the name has to appear; the wording around it is left free.
  EXPECT_TRUE(boxes[0].text.contains(ToQString(c.named))) << boxes[0].text.toStdString();
  EXPECT_EQ(status_at_report, ToQString(c.status));
  std::vector<Call> calls;
  for (const journal_test::ExpectedCall& call : c.calls) calls.push_back(AsPassed(call));
  EXPECT_EQ(sandbox_.Calls(), calls);
}

INSTANTIATE_TEST_SUITE_P(Binding, BindingTest, testing::ValuesIn(journal_test::BindingCases()),
                         harness::DescriptionName<journal_test::BindingCase>);

}  // namespace
