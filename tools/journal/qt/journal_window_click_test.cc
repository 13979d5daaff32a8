// What clicks do in the Qt window: the rows of the windows' one table of
// clicks, typed and chosen as a person does, then what the status line
// shows and where it draws the name, and what reaches the library.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTextLayout>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "tests/harness/case_name.h"
#include "tools/journal/core/tests/click_cases.h"
#include "tools/journal/core/tests/grapheme_cases.h"
#include "tools/journal/qt/tests/support/journal_window_fixture.h"

namespace {

using harness::Call;
using harness::Created;
using harness::Loaded;
using harness::TestLibrary;
using harness::Written;
using journal_qt_test::AsPassed;
using journal_qt_test::BoxCloser;
using journal_qt_test::Button;
using journal_qt_test::ButtonOf;
using journal_qt_test::JournalWindowTest;
using journal_qt_test::kCreate;
using journal_qt_test::kLog;
using journal_qt_test::PaintRecorder;
using journal_qt_test::SeenBox;
using journal_qt_test::ToQString;
using journal_test::ClickCase;
using journal_test::ExpectedCall;

// The status line a row ends with.
QString StatusOf(const ClickCase& c) {
  if (c.created.empty()) return ToQString(c.status);
  std::u16string_view name = c.created;
  while (!name.empty() && name.front() == u'\u2069') name.remove_prefix(1);
  return "Source < \u2068" + ToQString(name) + "\u2069> Created OK";
}

class ClickTest : public JournalWindowTest, public testing::WithParamInterface<ClickCase> {};

TEST_P(ClickTest, WarningsStatusLineAndCalls) {
  const ClickCase& c = GetParam();
  ASSERT_EQ(c.warnings.size(), c.clicks.size());
  sandbox_.SetStatuses(c.create_status, c.write_status);
  const QString source = ToQString(c.source);
  if (!source.isEmpty()) TypeInto("SourceName", source);
  if (!c.desc.empty()) TypeInto("EventDesc", ToQString(c.desc));
  if (c.event_id != journal::kInitialEventIdSelection) Choose("EventID", c.event_id);
  if (c.event_level != journal::kInitialEventLevelSelection) Choose("EventLevel", c.event_level);

  PaintRecorder paints(StatusBar());
  for (size_t i = 0; i < c.clicks.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "click " << i + 1);
    std::vector<QString> warnings;
    for (const SeenBox& box : Click(ButtonOf(c.clicks[i]))) {
      EXPECT_EQ(box.title, "journal");
      EXPECT_EQ(box.icon, QMessageBox::Warning);
      EXPECT_EQ(box.buttons, 1);
      EXPECT_TRUE(box.ok_only);
      warnings.push_back(box.text);
    }
    std::vector<QString> expected;
    if (!c.warnings[i].empty()) expected.push_back(ToQString(c.warnings[i]));
    EXPECT_EQ(warnings, expected);
  }
  const QString status = StatusOf(c);
  EXPECT_EQ(StatusBar()->text(), status);
  std::vector<Call> calls;
  for (const ExpectedCall& call : c.calls) calls.push_back(AsPassed(call));
  EXPECT_EQ(sandbox_.Calls(), calls);
  // The fields keep what was typed and chosen.
  EXPECT_EQ(Control<QLineEdit>("SourceName")->text(), source);
  EXPECT_EQ(Control<QComboBox>("EventID")->currentIndex(), c.event_id);
  EXPECT_EQ(Control<QComboBox>("EventLevel")->currentIndex(), c.event_level);
  if (status != "Ready") {
    ASSERT_FALSE(paints.painted.empty()) << "the status line was not repainted";
  }
}

INSTANTIATE_TEST_SUITE_P(Clicks, ClickTest, testing::ValuesIn(journal_test::ClickCases()),
                         harness::DescriptionName<ClickCase>);

std::string Repeat(size_t n, char c) { return std::string(n, c); }
QString QRepeat(size_t n, char c) { return QString::fromStdString(Repeat(n, c)); }

// Characters as a person sees them, however many code points they take,
// and their bytes in the tests' UTF-8 locale.
const QString kFlag = QString::fromStdU16String(journal_test::kFlag);
const QString kFamily = QString::fromStdU16String(journal_test::kFamily);
const QString kAccentedE = QString::fromStdU16String(journal_test::kAccentedE);
std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

TEST_F(JournalWindowTest, StatusUpdatePaintsBeforeTheClickReturns) {
  TypeInto("SourceName", "Backup");
  PaintRecorder paints(StatusBar());
  BoxCloser closer;
  // No event is processed between the click and the check: only a paint
  // done at once can have been seen.
  QTest::mouseClick(Control("CreateSource"), Qt::LeftButton);
  ASSERT_FALSE(paints.painted.empty());
  EXPECT_EQ(paints.painted.back(), "Source < \u2068Backup\u2069> Created OK");
}

TEST_F(JournalWindowTest, StatusLineShowsMarkupInANameAsText) {
  // Begins the status text with a tag by Qt's guess at rich text.
  const QString name = "table>";
  TypeInto("SourceName", name);
  EXPECT_TRUE(Click(kCreate).empty());
  const QString shown = "Source < \u2068" + name + "\u2069> Created OK";
  QLabel* status = StatusBar();
  EXPECT_EQ(status->text(), shown);
  // Rendered as markup, the tags would vanish and the text would shrink.
  EXPECT_GE(status->sizeHint().width(), status->fontMetrics().horizontalAdvance(shown));
}

// Where a person sees each character of `text` in the status line's font:
// the x of the caret before it, left to right.
qreal XOf(const QLabel* status, int index) {
  QTextLayout layout(status->text(), status->font());
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(100000);
  layout.endLayout();
  return line.cursorToX(index);
}

// A bidi control or right-to-left letters in the name order the name only:
// the fixed text around it reads as written, left to right.
TEST_F(JournalWindowTest, StatusLineIsolatesTheName) {
  const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), rlo(QChar(0x202E)), lri(QChar(0x2066));
  const QString hebrew = QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD");
  struct Case {
    const char* what;
    QString name;
    QString shown = {};  // between "Source < " and "> Created OK"; empty: the name isolated
  } cases[] = {{"a right-to-left override", rlo + "EDCBA"},
               {"a right-to-left embedding", QString(QChar(0x202B)) + "EDCBA"},
               // A U+2069 of its own would close the isolate around it.
               {"a PDI that closes the isolate, then an override", pdi + rlo + "EDCBA",
                fsi + rlo + "EDCBA" + pdi},
               {"two PDIs, then an override", pdi + pdi + rlo + "EDCBA", fsi + rlo + "EDCBA" + pdi},
               {"an isolate of its own left open", lri + hebrew, fsi + lri + hebrew + pdi + pdi},
               {"an isolate of its own closed", lri + hebrew + pdi + rlo + "EDCBA"},
               {"Hebrew with digits", hebrew + " 12"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(CreateSourceNamed(c.name).empty());
    QLabel* status = StatusBar();
    const QString shown =
        "Source < " + (c.shown.isEmpty() ? fsi + c.name + pdi : c.shown) + "> Created OK";
    EXPECT_EQ(status->text(), shown);
    const QString text = status->text();
    const int parts[] = {int(text.indexOf("Source")), int(text.indexOf("<")),
                         int(text.lastIndexOf(">")), int(text.lastIndexOf("Created")),
                         int(text.lastIndexOf("OK"))};
    for (size_t i = 1; i < std::size(parts); ++i)
      EXPECT_LT(XOf(status, parts[i - 1]), XOf(status, parts[i]))
          << "the fixed text is out of order at " << text.mid(parts[i], 3).toStdString();
  }
}

TEST_F(JournalWindowTest, BindsVantorlibDllOnTheFirstAcceptedClickAndKeepsIt) {
  TypeInto("SourceName", "Back");
  Click(kCreate);
  EXPECT_TRUE(loader_.asked.empty());
  EXPECT_TRUE(sandbox_.Calls().empty()) << "loaded before it was needed";
  QTest::keyClicks(Control("SourceName"), "up");
  TypeInto("EventDesc", "Disk nearly full");
  for (Button b : {kCreate, kLog, kCreate, kLog}) Click(b);
  EXPECT_EQ(loader_.asked, std::vector<std::string>{"vantorlib.dll"});
  EXPECT_EQ(loader_.closed, 0);
  EXPECT_EQ(
      sandbox_.Calls(),
      (std::vector<Call>{Loaded(), Created("Backup"), Written("Backup", 1, 2, "Disk nearly full"),
                         Created("Backup"), Written("Backup", 1, 2, "Disk nearly full")}));
}

// The library the tools ship with, its records going to journal.jsonl in
// a home folder of the test's own: a name that Create Source registered
// whole is the name its records carry, so they read as registered, cut
// or not, wherever a flag or a family falls.
class BundledLibraryTest : public JournalWindowTest {
 protected:
  BundledLibraryTest() : JournalWindowTest(TestLibrary::kBundled) {}
  void SetUp() override {
    home_ = sandbox_.folder() + "/home";
    ASSERT_EQ(mkdir(home_.c_str(), 0700), 0);
    setenv("VANTORLIB_HOME", home_.c_str(), 1);
    JournalWindowTest::SetUp();
  }
  void TearDown() override { unsetenv("VANTORLIB_HOME"); }
  // The last line of journal.jsonl.
  std::string LastRecord() const {
    QFile file(QString::fromStdString(home_ + "/journal.jsonl"));
    if (!file.open(QIODevice::ReadOnly)) return "";
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    return lines.back().toStdString();
  }
  std::string home_;
};

TEST_F(BundledLibraryTest, ANameRegisteredWholeIsWrittenRegistered) {
  struct Case {
    const char* what;
    QString name;
    std::string written;  // the record's source
    bool registered;
  } cases[] = {
      {"63 letters and a flag", QRepeat(63, 'a') + kFlag, Repeat(63, 'a') + Utf8(kFlag), true},
      {"61 letters and a family", QRepeat(61, 'f') + kFamily, Repeat(61, 'f') + Utf8(kFamily),
       true},
      {"63 letters and an accented one", QRepeat(63, 'e') + kAccentedE,
       Repeat(63, 'e') + Utf8(kAccentedE), true},
      {"63 letters and a conjunct (KA VIRAMA SSA)",
       QRepeat(63, 'k') + QString::fromUtf8("\u0915\u094D\u0937"),
       Repeat(63, 'k') + "\u0915\u094D\u0937", true},
      // Longer than the buffer: the record's name is cut, and is not the
      // name that was registered.
      {"64 letters and a flag", QRepeat(64, 'g') + kFlag, Repeat(64, 'g'), false},
  };
  TypeInto("EventDesc", "Disk nearly full");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(CreateSourceNamed(c.name).empty());
    EXPECT_TRUE(Click(kLog).empty());
    EXPECT_EQ(StatusBar()->text(), "Event Log Record written OK");
    const std::string record = LastRecord();
    EXPECT_NE(record.find("\"source\":\"" + c.written +
                          "\",\"registered\":" + (c.registered ? "true" : "false")),
              std::string::npos)
        << record;
  }
}

}  // namespace
