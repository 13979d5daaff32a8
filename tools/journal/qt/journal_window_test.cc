// The Qt window driven as a person would: typed keys and mouse clicks on
// the offscreen platform, message boxes caught while they are open, and the
// test library (a fresh copy per test, opened through the window's own lazy
// binding) telling what it was called with.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/harness/case_name.h"
#include "tests/harness/library_file_loader.h"
#include "tests/harness/sandbox.h"
#include "tools/journal/core/form_layout.h"
#include "tools/journal/core/tests/grapheme_cases.h"
#include "tools/journal/qt/journal_window.h"

// Readable failure messages.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using harness::Call;
using harness::Created;
using harness::Loaded;
using harness::TestLibrary;
using harness::Written;

// The length goes along with the pointer because a string_view need not end in a NUL. The control
// names used here are plain ASCII, so reading them as Latin-1 changes nothing.
QString Q(std::string_view name) {
  return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// A message box seen while it was open, then closed with its OK button.
struct SeenBox {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  // True only when the box has an OK button and its standard buttons are exactly OK, so a box with
  // OK and Cancel gives false.
  bool ok_only = false;
};

// Looks for a modal message box while a click is being handled, records it
// and presses OK on it.  Armed around every click, so that an unexpected
// box cannot hang the test.
class BoxCloser {
 public:
  // A box that runs its own event loop keeps the click from returning, so nothing after the click
  // could close it. The timer still fires inside that nested loop, which is why the search hangs
  // on a timer and not on code following the click.
  BoxCloser() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // A tick with no message box, or with one that is not on screen yet, does nothing; the next
      // tick 10 ms later looks again.
      if (!box || !box->isVisible()) return;
      QAbstractButton* ok = box->button(QMessageBox::Ok);
      // Everything is copied before a button is pressed, since the box may be gone once it has
      // been closed.
      seen.push_back({box->windowTitle(), box->text(), box->icon(), int(box->buttons().size()),
                      ok && box->standardButtons() == QMessageBox::Ok});
      // A box without OK is rejected, so that the test goes on and fails on the recorded ok_only
      // instead of waiting for ever.
      if (ok)
        QTest::mouseClick(ok, Qt::LeftButton);
      else
        box->reject();
    });
    timer_.start();
  }
  // In the order the boxes were closed. Declared before timer_, so it is destroyed after it and
  // the timer's handler cannot write to a dead vector.
  std::vector<SeenBox> seen;

 private:
  QTimer timer_;
};

// The texts StatusBar was painted with.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QLabel* label) : label_(label) { label->installEventFilter(this); }
  // The filter runs before the label handles the paint event, so the text noted is the one about
  // to be drawn. Returning false lets the event go on to the label; true would swallow it and
  // leave the label unpainted.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::Paint) painted.push_back(label_->text());
    return false;
  }
  std::vector<QString> painted;

 private:
  QLabel* label_;
};

enum class Button { kCreateSource, kPostRecord, kExit };

// Gives the object name by which Control finds the button, which is not its caption: the button
// captioned "Exit" is named Command3.
const char* ButtonName(Button button) {
  switch (button) {
    case Button::kCreateSource: return "CreateSource";
    case Button::kPostRecord: return "PostRecord";
    case Button::kExit: return "Command3";
  }
  // Reached only by a value outside the three enumerators; each of those returns from the switch.
  return "";
}

// The file the loader opens in place of the name the window asks for, so the window can ask for
// vantorlib.dll while a shared object from the sandbox is loaded.
std::string LibraryFileIn(const harness::Sandbox& sandbox) {
  return sandbox.folder() + "/lib/libvantorlib.so";
}

// Fixture giving each test its own sandbox, loader and visible window. Tests act through TypeInto,
// Choose and Click, then compare the controls' state and sandbox_.Calls(), the record of what the
// library was called with, against expected values.
class JournalWindowTest : public testing::Test {
 protected:
  // The kind of library has to be known here, because the sandbox is set up during construction; a
  // derived fixture passes another kind to test a missing file or routine. sandbox_ is initialised
  // before loader_, which needs its folder.
  explicit JournalWindowTest(TestLibrary library = TestLibrary::kFull)
      : sandbox_("journal", library), loader_(LibraryFileIn(sandbox_)) {}

  void SetUp() override {
    window_ = std::make_unique<JournalWindow>(loader_);
    window_->show();
    // Focus and typed keys depend on an active window. A failure here is fatal in SetUp, so
    // GoogleTest skips the test body.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  template <typename T = QWidget>
  T* Control(std::string_view name) {
    // Searches by object name and by type, so a control of the right name but another class also
    // counts as missing. The check is not fatal: the caller then gets null.
    T* control = window_->findChild<T*>(Q(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QLabel* StatusBar() { return Control<QLabel>("StatusBar"); }

  // Clicks into a text box and types; "\n" is the Return key.  A text with
  // a character no key gives (a NUL, one beyond Latin-1) is pasted instead,
  // as a person would have to.
  void TypeInto(std::string_view name, const QString& text) {
    // The field is not cleared first; text goes in where the click puts the cursor. A
    // QPlainTextEdit takes mouse events on its viewport, while keys are sent to the widget itself,
    // hence the separate target for the click.
    QWidget* field = Control(name);
    QWidget* target = field;
    if (auto* edit = qobject_cast<QPlainTextEdit*>(field)) target = edit->viewport();
    QTest::mouseClick(target, Qt::LeftButton);
    // One character outside the range sends the whole text through the clipboard. An emoji is two
    // surrogates, both above 0xFF, so it is pasted; "é" (0xE9) is still typed.
    const bool typable = std::all_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() != 0 && c.unicode() <= 0xFF; });
    if (!typable) {
      QApplication::clipboard()->setText(text);
      QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
      return;
    }
    // Three ways to send a character: a line break as Return, ASCII by its own code, and the rest
    // of Latin-1 as a key plus its text. For "é" (U+00E9) the key is its capital's code, 0xC9, and
    // the text sent with it stays "é".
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

  // Opens the list with the mouse and clicks the item at `position`.
  void Choose(std::string_view name, int position) {
    auto* list = Control<QComboBox>(name);
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView* view = list->view();
    // Until the popup is exposed its items have no dependable place to click. The ASSERT leaves
    // only this function, so the calling test goes on and its own checks run too.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // A release too soon after the list opened is taken for the end of the
    // opening click; a person is never that quick.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // visualRect answers in viewport coordinates, so the click must go to the viewport and not to
    // the view. The position counts from 0.
    const QPoint at = view->visualRect(view->model()->index(position, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    // The popup hides once the choice is taken; going on earlier could send the next click while
    // the list is still open.
    ASSERT_TRUE(QTest::qWaitFor([view] { return !view->isVisible(); }));
  }

  // Clicks a button the way a person does; message boxes it opens are
  // recorded and closed with OK.
  std::vector<SeenBox> Click(Button button) {
    // The closer must exist before the click, as a modal box can open and block inside mouseClick.
    BoxCloser closer;
    QTest::mouseClick(Control(ButtonName(button)), Qt::LeftButton);
    // Two of the closer's 10 ms intervals, so that a box opened without blocking the click is
    // still found, recorded and closed.
    QTest::qWait(20);  // a box that should not be there would show up now
    return closer.seen;
  }

  // Members are destroyed in reverse order: the window first, then the loader it was given by
  // reference, then the sandbox holding the library file. Reordering them would leave the window
  // with a dead loader during its destruction.
  harness::Sandbox sandbox_;
  harness::LibraryFileLoader loader_;  // the sandbox's copy, whatever the window asks for
  std::unique_ptr<JournalWindow> window_;
};

// ---- What a person sees when the window opens ----

int Dpi(const QWidget* widget) { return qRound(widget->screen()->logicalDotsPerInch()); }

// Within half a pixel, in twips.
void ExpectTwips(int pixels, int twips, int dpi, const char* what) {
  // The tolerance is half of one pixel's worth of twips, rounded up. With 1440 twips to the inch
  // and 96 dpi a pixel is 15 twips, so the difference may be (15 + 1) / 2 = 8.
  EXPECT_LE(std::abs(journal::PixelsToTwips(pixels, dpi) - twips),
            (journal::kTwipsPerInch / dpi + 1) / 2)
      << what << ": " << pixels << " px";
}

TEST_F(JournalWindowTest, WindowCaptionPlaceAndClientSizeInTwips) {
  const journal::FormSpec& form = journal::JournalForm();
  const int dpi = Dpi(window_.get());
  EXPECT_EQ(window_->windowTitle(), "Vantor Event Logging");
  EXPECT_EQ(window_->objectName(), "fJournal");
  // The position is that of the frame, but the size checked below is the client area's, from
  // width() and height(), which leave the frame out.
  const QRect frame = window_->frameGeometry();
  ExpectTwips(frame.left(), form.outer.left, dpi, "left");
  ExpectTwips(frame.top(), form.outer.top, dpi, "top");
  ExpectTwips(window_->width(), form.outer.width, dpi, "client width");
  ExpectTwips(window_->height(), form.outer.height, dpi, "client height");
  // The client area holds every control whole.
  for (const journal::ControlSpec& design : form.controls)
    EXPECT_TRUE(window_->rect().contains(Control(design.name)->geometry())) << design.name;
}

TEST_F(JournalWindowTest, EveryControlAtItsTwipsRectangle) {
  const int dpi = Dpi(window_.get());
  for (const journal::ControlSpec& design : journal::JournalForm().controls) {
    SCOPED_TRACE(design.name);
    const QRect r = Control(design.name)->geometry();
    ExpectTwips(r.left(), design.rect.left, dpi, "left");
    ExpectTwips(r.top(), design.rect.top, dpi, "top");
    // A control that sizes to its caption takes its size from the font, so the design's width and
    // height are not compared; its position still is.
    if (!design.sizes_to_caption) {
      ExpectTwips(r.width(), design.rect.width, dpi, "width");
      ExpectTwips(r.height(), design.rect.height, dpi, "height");
    }
  }
}

TEST_F(JournalWindowTest, LabelsShowTheirWholeCaptionBeforeTheFieldBesideThem) {
  struct Case {
    const char* label;
    const char* caption;
    // Null where no control stands to the right, as for Label4; the overlap check is then skipped.
    const char* beside;  // the control to the label's right
  } cases[] = {{"Label1", "Event Source Name", "SourceName"},
               {"Label2", "Event ID No", "EventID"},
               {"Label3", "Severity", "EventLevel"},
               {"Label4", "Event Description", nullptr},
               {"Label5", "Status:", "StatusBar"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto* label = Control<QLabel>(c.label);
    EXPECT_EQ(label->text(), c.caption);
    // sizeHint is what the label needs for its text in its font, so equality means neither clipped
    // nor padded beyond that.
    EXPECT_EQ(label->size(), label->sizeHint()) << "sized to its caption";
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(c.caption));
    if (c.beside) {
      // QRect::right() is the last column inside the label, left + width - 1, and not the one
      // after it.
      EXPECT_LE(label->geometry().right(), Control(c.beside)->geometry().left());
    }
  }
}

TEST_F(JournalWindowTest, ButtonsStatusLineAndFonts) {
  EXPECT_EQ(Control<QPushButton>("CreateSource")->text(), "Create Source");
  EXPECT_EQ(Control<QPushButton>("PostRecord")->text(), "Log event");
  EXPECT_EQ(Control<QPushButton>("Command3")->text(), "Exit");
  QLabel* status = StatusBar();
  EXPECT_EQ(status->text(), "Ready");
  EXPECT_EQ(status->frameShape(), QFrame::Box);
  EXPECT_EQ(status->frameShadow(), QFrame::Plain);
  EXPECT_EQ(status->lineWidth(), 1);
  EXPECT_EQ(status->font().family(), "MS Sans Serif");
  EXPECT_DOUBLE_EQ(status->font().pointSizeF(), 9.75);
  EXPECT_TRUE(status->font().bold());
  // Every other control in the one default font.
  for (const journal::ControlSpec& design : journal::JournalForm().controls) {
    if (design.name == "StatusBar") continue;
    EXPECT_EQ(Control(design.name)->font(), window_->font()) << design.name;
  }
  // Together with the loop above this makes the status line the one bold control.
  EXPECT_FALSE(window_->font().bold());
}

TEST_F(JournalWindowTest, ListsFilledInOrderWithTheirStartSelections) {
  struct Case {
    const char* name;
    QStringList items;
    QString selected;
  } cases[] = {{"EventID", {"1", "2", "3", "4", "5"}, "1"},
               {"EventLevel", {"STOP", "WARNING", "INFORMATION"}, "WARNING"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* list = Control<QComboBox>(c.name);
    QStringList items;
    // Read item by item so that the order is compared along with the contents.
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(list->currentText(), c.selected);
    // Choice only: typing does not put text of its own into the list.
    QTest::keyClicks(list, "xyz9");
    EXPECT_FALSE(list->isEditable());
    EXPECT_EQ(list->count(), c.items.size());
    // Keys typed on a closed list may move the selection to an item starting with that letter, so
    // the current text need only be one of the items, not the start selection.
    EXPECT_TRUE(c.items.contains(list->currentText()));
  }
}

TEST_F(JournalWindowTest, DescriptionNeverShowsScrollBars) {
  // The repeated sentence gives 720 characters to overflow the width, and the run of line breaks
  // overflows the height, so scroll bars would have reason to appear in either direction.
  TypeInto("EventDesc",
           QString("A long description line that wraps. ").repeated(20) + "\n\n\n\n\n\n\n\nend");
  auto* desc = Control<QPlainTextEdit>("EventDesc");
  EXPECT_FALSE(desc->verticalScrollBar()->isVisible());
  EXPECT_FALSE(desc->horizontalScrollBar()->isVisible());
}

// ---- The keyboard ----

TEST_F(JournalWindowTest, FocusStartsOnCreateSourceAndTabFollowsTheFocusOrder) {
  const QStringList order = {"CreateSource", "PostRecord", "SourceName", "EventDesc",
                             "EventID",      "EventLevel", "Command3"};
  // Fatal, because the next line dereferences the focus widget.
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "CreateSource");
  // Text typed into the description does not stop Tab from moving on.
  TypeInto("EventDesc", "some words");
  // TypeInto clicked into the description and took the focus there, so the walk is put back at its
  // start.
  Control("CreateSource")->setFocus();
  QStringList forward, backward;
  for (int i = 0; i < order.size(); ++i) {
    // Each key goes to whichever control has the focus at that moment; sending them all to one
    // widget would not follow the chain.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    forward << QApplication::focusWidget()->objectName();
  }
  // Seven Tabs from CreateSource visit the other six controls and come round to it again, so the
  // expected list is the order without its head, with CreateSource at the end.
  EXPECT_EQ(forward, (order.mid(1) << "CreateSource"));
  for (int i = 0; i < order.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    // Shift+Tab from CreateSource reaches Command3 first and CreateSource last. Prepending turns
    // the visits round, so the result compares directly with the order.
    backward.prepend(QApplication::focusWidget()->objectName());
  }
  EXPECT_EQ(backward, order);
  // Tab passed through the description without leaving a tab character in it.
  EXPECT_EQ(Control<QPlainTextEdit>("EventDesc")->toPlainText(), "some words");
}

TEST_F(JournalWindowTest, NoDefaultButtonAndNoAccessKeys) {
  // Both fields get texts long enough to be accepted, so a button set off by mistake would leave a
  // trace in the status line and in the library's calls.
  TypeInto("SourceName", "Backup");
  TypeInto("EventDesc", "Disk nearly full");
  // Held by pointer because a QSignalSpy is a QObject and cannot be copied or moved into the
  // vector.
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
    // Adds the letter's distance from A to Qt::Key_A: 'C' is 2 further on, giving Qt::Key_C. The
    // string holds each letter of the three captions once.
    QTest::keyClick(window_.get(), Qt::Key(Qt::Key_A + (letter - 'A')), Qt::AltModifier);
  }
  QTest::qWait(300);  // a button pressed by a shortcut clicks after a short delay
  for (auto& spy : spies) EXPECT_EQ(spy->count(), 0);
  EXPECT_TRUE(closer.seen.empty());
  EXPECT_EQ(StatusBar()->text(), "Ready");
  // Not even a Loaded entry: the library was never opened.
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
  std::vector<Call> calls = {Loaded()};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + (c.key == Qt::Key_Enter ? " Enter" : " Return"));
    StatusBar()->setText("Ready");
    BoxCloser closer;
    Control(c.button)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), c.key);
    calls.push_back(c.call);
    EXPECT_TRUE(closer.seen.empty());
    EXPECT_EQ(StatusBar()->text(), c.status);
    EXPECT_EQ(sandbox_.Calls(), calls);
  }
}

TEST_F(JournalWindowTest, OneSizeOnly) {
  const QSize size = window_->size();
  EXPECT_EQ(window_->minimumSize(), size);
  EXPECT_EQ(window_->maximumSize(), size);
  // Minimum and maximum size are equal, so Qt clamps the request back to the same size.
  window_->resize(300, 120);
  EXPECT_EQ(window_->size(), size);
  // The frame offers no maximise button; the offscreen platform has no
  // window manager that would honour the size hints, so that is checked
  // by the flags the frame is made from.
  EXPECT_TRUE(window_->windowFlags().testFlag(Qt::CustomizeWindowHint));
  EXPECT_FALSE(window_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window_->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  for (const journal::ControlSpec& design : journal::JournalForm().controls)
    EXPECT_TRUE(window_->rect().contains(Control(design.name)->geometry())) << design.name;
}

// ---- Clicks: message boxes, status line and the library's calls ----

const QString kSourceShort = "Source Name must be > 4 chars long";
// The limit itself is refused: 10 characters bring this warning and 11 are written, as the table
// below tests.
const QString kDescShort = "Event Description must be > 10 chars long";

// One row of the click table: what to enter and choose, which buttons to click in turn, and what
// must be seen afterwards. Rows may stop early; the fields left out keep their defaults, so both
// library statuses are 0 unless given.
struct ClickCase {
  const char* what;
  QString source, desc;
  int event_id = -1, event_level = -1;  // a position to choose; -1 leaves the list alone
  std::vector<Button> clicks;
  // The texts from all clicks of the row joined in order, so two refused clicks give two entries.
  std::vector<QString> warnings;
  // The status line after the last click. A refused click does not change it, so it can still show
  // an earlier click's result.
  QString status;
  // The complete record, starting with Loaded() when the library was opened at all; an empty list
  // also says that it was not loaded.
  std::vector<Call> calls;
  // What the library's two routines are set to return. A value of -2 is expected to appear in the
  // status line as "returned error <-2>".
  int32_t create_status = 0, write_status = 0;
};

std::string Repeat(size_t n, char c) { return std::string(n, c); }
QString QRepeat(size_t n, char c) { return QString::fromStdString(Repeat(n, c)); }
// Two texts with a NUL between them, as a clipboard may hold.
QString WithNul(const char* before, const char* after) {
  // Joined from pieces because a QString made from one C string would end at the NUL.
  return QString(before) + QChar(u'\0') + QString(after);
}
const QString kSourceNul = "Source Name must not contain a NUL character";
const QString kDescNul = "Event Description must not contain a NUL character";
const QString kParty = QString::fromUtf8("\U0001F389");  // one character, two UTF-16 units
// The same character as the library receives it, four bytes of UTF-8, for building the expected
// calls.
const std::string kPartyBytes = "\xF0\x9F\x8E\x89";

// Characters as a person sees them, however many code points they take,
// and their bytes in the tests' UTF-8 locale.
const QString kFlag = QString::fromStdU16String(journal_test::kFlag);
const QString kFamily = QString::fromStdU16String(journal_test::kFamily);
const QString kKeycap = QString::fromStdU16String(journal_test::kKeycap);
const QString kAccentedE = QString::fromStdU16String(journal_test::kAccentedE);
std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

const Button kCreate = Button::kCreateSource;
const Button kLog = Button::kPostRecord;

const ClickCase kClickCases[] = {
    {"create source",
     "Backup",
     "",
     -1,
     -1,
     {kCreate},
     {},
     "Source < \u2068Backup\u2069> Created OK",
     {Loaded(), Created("Backup")}},
    {"create source, status -2",
     "Backup",
     "",
     -1,
     -1,
     {kCreate},
     {},
     "CreateSource returned error <-2>",
     {Loaded(), Created("Backup")},
     -2},
    {"log event with the lists untouched",
     "Backup",
     "Disk nearly full",
     -1,
     -1,
     {kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, "Disk nearly full")}},
    {"log event, status -2",
     "Backup",
     "Disk nearly full",
     -1,
     -1,
     {kLog},
     {},
     "PostRecord returned error <-2>",
     {Loaded(), Written("Backup", 1, 2, "Disk nearly full")},
     0,
     -2},
    {"4-character name refused on both buttons",
     "Back",
     "Disk nearly full",
     -1,
     -1,
     {kCreate, kLog},
     {kSourceShort, kSourceShort},
     "Ready",
     {}},
    {"five blanks go on",
     "     ",
     "Disk nearly full",
     -1,
     -1,
     {kCreate, kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Created("     "), Written("     ", 1, 2, "Disk nearly full")}},
    {"10-character description refused",
     "Backup",
     "0123456789",
     -1,
     -1,
     {kLog},
     {kDescShort},
     "Ready",
     {}},
    {"11-character description written",
     "Backup",
     "0123456789A",
     -1,
     -1,
     {kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, "0123456789A")}},
    {"a typed line break counts",
     "Backup",
     "0123456789\n",
     -1,
     -1,
     {kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, "0123456789\n")}},
    {"both too short: only the source message",
     "Back",
     "short",
     -1,
     -1,
     {kLog},
     {kSourceShort},
     "Ready",
     {}},
    {"a refused click keeps the last result",
     "Backup",
     "short",
     -1,
     -1,
     {kCreate, kLog},
     {kDescShort},
     "Source < \u2068Backup\u2069> Created OK",
     {Loaded(), Created("Backup")}},
    {"STOP",
     "Backup",
     "Disk nearly full",
     -1,
     0,
     {kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 1, "Disk nearly full")}},
    {"INFORMATION and the fifth ID",
     "Backup",
     "Disk nearly full",
     4,
     2,
     {kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Written("Backup", 5, 4, "Disk nearly full")}},
    {"70 characters: whole to create, 64 to write",
     QRepeat(70, 's'),
     "Disk nearly full",
     -1,
     -1,
     {kCreate, kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Created(Repeat(70, 's')), Written(Repeat(64, 's'), 1, 2, "Disk nearly full")}},
    {"63 characters written whole",
     QRepeat(63, 's'),
     "Disk nearly full",
     -1,
     -1,
     {kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Written(Repeat(63, 's'), 1, 2, "Disk nearly full")}},
    {"64 characters written whole",
     QRepeat(64, 's'),
     "Disk nearly full",
     -1,
     -1,
     {kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Written(Repeat(64, 's'), 1, 2, "Disk nearly full")}},
    {"a description over 1024 characters is cut",
     "Backup",
     QRepeat(1100, 'd'),
     -1,
     -1,
     {kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, Repeat(1024, 'd'))}},
    {"a NUL pasted into the name: create refused",
     WithNul("Bk", "Backup"),
     "",
     -1,
     -1,
     {kCreate},
     {kSourceNul},
     "Ready",
     {}},
    {"a NUL pasted into the name: log refused",
     WithNul("Bk", "Backup"),
     "Disk nearly full",
     -1,
     -1,
     {kLog},
     {kSourceNul},
     "Ready",
     {}},
    {"a NUL pasted into the description",
     "Backup",
     WithNul("Hello", "World, the rest"),
     -1,
     -1,
     {kLog},
     {kDescNul},
     "Ready",
     {}},
    {"three emoji are three characters",
     kParty + kParty + kParty,
     "Disk nearly full",
     -1,
     -1,
     {kCreate, kLog},
     {kSourceShort, kSourceShort},
     "Ready",
     {}},
    {"63 characters and an emoji written whole",
     QRepeat(63, 's') + kParty,
     "Disk nearly full",
     -1,
     -1,
     {kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Written(Repeat(63, 's') + kPartyBytes, 1, 2, "Disk nearly full")}},
    {"64 characters and an emoji: the emoji is cut whole",
     QRepeat(64, 's') + kParty,
     "Disk nearly full",
     -1,
     -1,
     {kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Written(Repeat(64, 's'), 1, 2, "Disk nearly full")}},
    {"a description of 1023 characters and an emoji",
     "Backup",
     QRepeat(1023, 'd') + kParty,
     -1,
     -1,
     {kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, Repeat(1023, 'd') + kPartyBytes)}},
    {"a family is one character",
     kFamily,
     "Disk nearly full",
     -1,
     -1,
     {kCreate, kLog},
     {kSourceShort, kSourceShort},
     "Ready",
     {}},
    {"a keycap and two flags are three characters",
     kKeycap + kFlag + kFlag,
     "Disk nearly full",
     -1,
     -1,
     {kCreate, kLog},
     {kSourceShort, kSourceShort},
     "Ready",
     {}},
    {"ten accented letters are ten characters",
     "Backup",
     kAccentedE.repeated(10),
     -1,
     -1,
     {kLog},
     {kDescShort},
     "Ready",
     {}},
    {"63 letters and a flag created and written whole",
     QRepeat(63, 'a') + kFlag,
     "Disk nearly full",
     -1,
     -1,
     {kCreate, kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Created(Repeat(63, 'a') + Utf8(kFlag)),
      Written(Repeat(63, 'a') + Utf8(kFlag), 1, 2, "Disk nearly full")}},
    {"64 letters and a flag: the flag is cut whole",
     QRepeat(64, 'a') + kFlag,
     "Disk nearly full",
     -1,
     -1,
     {kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Written(Repeat(64, 'a'), 1, 2, "Disk nearly full")}},
    {"1023 letters and an accented one written whole",
     "Backup",
     QRepeat(1023, 'b') + kAccentedE,
     -1,
     -1,
     {kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, Repeat(1023, 'b') + Utf8(kAccentedE))}},
    {"1021 letters and a family written whole",
     "Backup",
     QRepeat(1021, 'b') + kFamily,
     -1,
     -1,
     {kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, Repeat(1021, 'b') + Utf8(kFamily))}},
    // One letter under 32000 accents, pasted, would count one and take
    // more than the library takes: it counts for more than the places
    // left, and is left out whole, as in the Windows window.
    {"a letter with 32000 accents is left out whole",
     "Backup",
     "Disk nearly full" + QString(32000, QChar(0x0301)),
     -1,
     -1,
     {kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Written("Backup", 1, 2, "Disk nearly ful")}},
    {"texts go over in the locale's encoding",
     QString::fromUtf8("Café Ölmühle"),
     QString::fromUtf8("Disk\u00A0nearly full"),
     -1,
     -1,
     {kCreate, kLog},
     {},
     "Event Log Record written OK",
     {Loaded(), Created("Caf\xC3\xA9 \xC3\x96lm\xC3\xBChle"),
      Written("Caf\xC3\xA9 \xC3\x96lm\xC3\xBChle", 1, 2, "Disk\xC2\xA0nearly full")}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClickCase; failures then show the description instead of raw bytes.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.what; }

class ClickTest : public JournalWindowTest, public testing::WithParamInterface<ClickCase> {};

TEST_P(ClickTest, WarningsStatusLineAndCalls) {
  const ClickCase& c = GetParam();
  // Set before the first click, so that the routines already return these values when they are
  // called.
  sandbox_.SetStatuses(c.create_status, c.write_status);
  // An empty text means the field is left untouched; further down it is still expected to be
  // empty.
  if (!c.source.isEmpty()) TypeInto("SourceName", c.source);
  if (!c.desc.isEmpty()) TypeInto("EventDesc", c.desc);
  if (c.event_id >= 0) Choose("EventID", c.event_id);
  if (c.event_level >= 0) Choose("EventLevel", c.event_level);

  // Installed after the typing and choosing, so paints from those steps are not counted.
  PaintRecorder paints(StatusBar());
  std::vector<QString> warnings;
  for (Button button : c.clicks) {
    for (const SeenBox& box : Click(button)) {
      EXPECT_EQ(box.title, "journal");
      EXPECT_EQ(box.icon, QMessageBox::Warning);
      EXPECT_EQ(box.buttons, 1);
      EXPECT_TRUE(box.ok_only);
      warnings.push_back(box.text);
    }
  }
  EXPECT_EQ(warnings, c.warnings);
  EXPECT_EQ(StatusBar()->text(), c.status);
  EXPECT_EQ(sandbox_.Calls(), c.calls);
  // The fields keep what was typed and chosen.
  EXPECT_EQ(Control<QLineEdit>("SourceName")->text(), c.source);
  // A list left alone keeps its start selection: position 0, ID 1, here and position 1, WARNING,
  // for the severity.
  EXPECT_EQ(Control<QComboBox>("EventID")->currentIndex(), c.event_id >= 0 ? c.event_id : 0);
  EXPECT_EQ(Control<QComboBox>("EventLevel")->currentIndex(),
            c.event_level >= 0 ? c.event_level : 1);
  // A row that ends on "Ready" has had no status written, so no repaint is demanded of it.
  if (c.status != "Ready") {
    ASSERT_FALSE(paints.painted.empty()) << "the status line was not repainted";
  }
}

INSTANTIATE_TEST_SUITE_P(Clicks, ClickTest, testing::ValuesIn(kClickCases),
                         harness::DescriptionName<ClickCase>);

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
    Control<QLineEdit>("SourceName")->clear();
    TypeInto("SourceName", c.name);
    EXPECT_TRUE(Click(kCreate).empty());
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
  // Four characters are refused, so this click gets a warning but must not reach the loader.
  Click(kCreate);
  EXPECT_TRUE(loader_.asked.empty());
  EXPECT_TRUE(sandbox_.Calls().empty()) << "loaded before it was needed";
  // The keys go straight to the field without a click, so the cursor stays where it was and "Back"
  // becomes "Backup", long enough to pass.
  QTest::keyClicks(Control("SourceName"), "up");
  TypeInto("EventDesc", "Disk nearly full");
  for (Button b : {kCreate, kLog, kCreate, kLog}) Click(b);
  // Four accepted clicks over both routines, yet one request: the library is shared by the two and
  // kept open between clicks.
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
    Control<QLineEdit>("SourceName")->clear();
    TypeInto("SourceName", c.name);
    EXPECT_TRUE(Click(kCreate).empty());
    EXPECT_TRUE(Click(kLog).empty());
    EXPECT_EQ(StatusBar()->text(), "Event Log Record written OK");
    const std::string record = LastRecord();
    EXPECT_NE(record.find("\"source\":\"" + c.written +
                          "\",\"registered\":" + (c.registered ? "true" : "false")),
              std::string::npos)
        << record;
  }
}

// ---- The end of the program ----

// Runs the application's event loop while `drive` acts on the window, and
// gives back the loop's exit code.
int RunUntilEnd(const std::function<void()>& drive) {
  // Queued with no delay, so drive runs once exec() is processing events. Called directly, it
  // would act before the loop exists, and a request to exit would have no loop to end.
  QTimer::singleShot(0, drive);
  QTimer guard;  // the program failed to end
  guard.setSingleShot(true);
  // 99 marks the timeout and must stay different from the codes the program ends with: 0 for a
  // normal end and kRunTimeErrorExitCode, which is 1.
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  // Ten seconds at most. The guard is local, so it goes when the loop returns and cannot end a
  // later run.
  guard.start(10000);
  return QApplication::exec();
}

class CloseCounter : public QObject {
 public:
  // Only counts; returning false leaves the close event to the window.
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
  // The name is filled in but Exit must not use it: the checks below expect code 0, no close event
  // and no library call.
  const int code = RunUntilEnd([&] { QTest::mouseClick(Control("Command3"), Qt::LeftButton); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(counter.closes, 0) << "Exit handled a further event";
  EXPECT_TRUE(sandbox_.Calls().empty());
}

TEST_F(JournalWindowTest, ReturnOnExitEndsTheProgram) {
  const int code = RunUntilEnd([&] {
    Control("Command3")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  EXPECT_EQ(code, 0);
}

TEST_F(JournalWindowTest, ClosingTheFrameEndsTheProgram) {
  // Closes the QWindow beneath the widget, which is where a close from the window frame arrives.
  // With Qt's default settings the loop ends when the last visible window has closed.
  const int code = RunUntilEnd([&] { window_->windowHandle()->close(); });
  EXPECT_EQ(code, 0);
}

// One row of the binding table. The last click is the one that must fail; clicks before it succeed
// and leave their calls and status text behind.
struct BindingCase {
  const char* what;
  TestLibrary library;
  std::vector<Button> clicks;
  // Need only occur somewhere in the box's text; the rest of the wording is not checked.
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
  // GoogleTest sets the parameter before it constructs the fixture, so GetParam() may be used
  // here, where the sandbox needs to know which library to hold.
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
      // Read before each click, so after the loop it holds the text that stood there when the
      // failing last click was made.
      status_at_report = StatusBar()->text();
      for (const SeenBox& box : Click(button)) boxes.push_back(box);
    }
  });
  // Two checks, because the guard's 99 is not 0 either and would otherwise pass for a failure
  // exit.
  EXPECT_NE(code, 0);
  EXPECT_NE(code, 99) << "the program did not end";
  // Fatal, since the checks below read boxes[0]. Exactly one box also shows that the clicks before
  // the failing one raised none.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "journal");
  EXPECT_TRUE(boxes[0].text.contains(c.named)) << boxes[0].text.toStdString();
  EXPECT_EQ(status_at_report, c.status);
  EXPECT_EQ(sandbox_.Calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Binding, BindingTest, testing::ValuesIn(kBindingCases),
                         harness::DescriptionName<BindingCase>);

}  // namespace

int main(int argc, char** argv) {
  // No display is needed, and every run sees the same screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The platform is picked while QApplication is constructed, so the variable must be set before
  // this line. One application object serves all tests, as widgets cannot exist without it.
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
