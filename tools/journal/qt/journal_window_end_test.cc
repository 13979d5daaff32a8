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
#include "tools/journal/qt/tests/support/journal_window_fixture.h"

namespace {

using harness::Call;
using harness::Created;
using harness::Loaded;
using harness::TestLibrary;
using harness::Written;
using journal_qt_test::Button;
using journal_qt_test::JournalWindowTest;
using journal_qt_test::kCreate;
using journal_qt_test::kLog;
using journal_qt_test::SeenBox;

// Runs the application's event loop while `drive` acts on the window, and
// gives back the loop's exit code.
int RunUntilEnd(const std::function<void()>& drive) {
  QTimer::singleShot(0, drive);
  QTimer guard;  // the program failed to end
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(10000);
  return QApplication::exec();
}

class CloseCounter : public QObject {
 public:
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
  const int code = RunUntilEnd([&] { window_->windowHandle()->close(); });
  EXPECT_EQ(code, 0);
}

struct BindingCase {
  const char* what;
  TestLibrary library;
  std::vector<Button> clicks;
  const char* named;  // what the report names
  QString status;     // the status line when the report shows
  std::vector<Call> calls;
};

const BindingCase kBindingCases[] = {
    {"no library, Create Source", TestLibrary::kNone, {kCreate}, "vantorlib.dll", "Ready", {}},
    {"no library, Log event", TestLibrary::kNone, {kLog}, "vantorlib.dll", "Ready", {}},
    {"no CreateNewEventSource",
     TestLibrary::kWithoutCreate,
     {kLog, kCreate},
     "CreateNewEventSource",
     "Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, "Disk nearly full")}},
    {"no WriteJournalRecord",
     TestLibrary::kWithoutWrite,
     {kCreate, kLog},
     "WriteJournalRecord",
     "Source < \u2068Backup\u2069> Created OK",
     {Loaded(), Created("Backup")}},
};

void PrintTo(const BindingCase& c, std::ostream* os) { *os << c.what; }

class BindingTest : public JournalWindowTest, public testing::WithParamInterface<BindingCase> {
 protected:
  BindingTest() : JournalWindowTest(GetParam().library) {}
};

TEST_P(BindingTest, ReportShownAndTheProgramEndsWithFailure) {
  const BindingCase& c = GetParam();
  TypeInto("SourceName", "Backup");
  TypeInto("EventDesc", "Disk nearly full");
  std::vector<SeenBox> boxes;
  QString status_at_report;
  const int code = RunUntilEnd([&] {
    for (Button button : c.clicks) {
      status_at_report = StatusBar()->text();
      for (const SeenBox& box : Click(button)) boxes.push_back(box);
    }
  });
  EXPECT_NE(code, 0);
  EXPECT_NE(code, 99) << "the program did not end";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "journal");
  EXPECT_TRUE(boxes[0].text.contains(c.named)) << boxes[0].text.toStdString();
  EXPECT_EQ(status_at_report, c.status);
  EXPECT_EQ(sandbox_.Calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Binding, BindingTest, testing::ValuesIn(kBindingCases),
                         harness::DescriptionName<BindingCase>);

}  // namespace
