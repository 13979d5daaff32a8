// What a person sees when the Qt window opens: its caption, place and size,
// each control at its rectangle, the captions, the fonts and the lists.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>

#include "tools/journal/core/form_layout.h"
#include "tools/journal/qt/tests/support/journal_window_fixture.h"

namespace {

using journal_qt_test::JournalWindowTest;

// Rounded just as the constructor rounds its own dpi_; a different rounding would put the
// conversions below on another scale.
int Dpi(const QWidget* widget) { return qRound(widget->screen()->logicalDotsPerInch()); }

// Within half a pixel, in twips.
void ExpectTwips(int pixels, int twips, int dpi, const char* what) {
  // An inch has 1440 twips, so at 96 dpi a pixel covers 15 and the allowance is (15 + 1) / 2 = 8.
  // The added 1 makes the halving round up for an odd number of twips.
  EXPECT_LE(std::abs(journal::PixelsToTwips(pixels, dpi) - twips),
            (journal::kTwipsPerInch / dpi + 1) / 2)
      << what << ": " << pixels << " px";
}

TEST_F(JournalWindowTest, WindowCaptionPlaceAndClientSizeInTwips) {
  const journal::FormSpec& form = journal::JournalForm();
  const int dpi = Dpi(window_.get());
  EXPECT_EQ(window_->windowTitle(), "Vantor Event Logging");
  EXPECT_EQ(window_->objectName(), "fJournal");
  // The place is compared with the frame and the size with the client area, the same split that
  // the constructor makes between move() and setFixedSize().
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
    // The controls are direct children of the window, so their geometry is already relative to the
    // client area, like the rectangles in the table.
    const QRect r = Control(design.name)->geometry();
    ExpectTwips(r.left(), design.rect.left, dpi, "left");
    ExpectTwips(r.top(), design.rect.top, dpi, "top");
    // adjustSize() has replaced the table's width and height for these controls; only their corner
    // still comes from the table.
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
    // adjustSize() ends at the size hint, so a difference means that the label was resized, or its
    // text or font changed, after that call.
    EXPECT_EQ(label->size(), label->sizeHint()) << "sized to its caption";
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(c.caption));
    if (c.beside) {
      // right() is the last pixel column inside the label: one at 10 that is 50 wide gives 59, and
      // so ends before a field at 60.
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
  // family() gives the name that was asked for, not the font found for it, so this holds on a
  // machine without that font.
  EXPECT_EQ(status->font().family(), "MS Sans Serif");
  // The fraction survives because the size is set with setPointSizeF(); setPointSize() takes whole
  // points only.
  EXPECT_DOUBLE_EQ(status->font().pointSizeF(), 9.75);
  EXPECT_TRUE(status->font().bold());
  // Every other control in the one default font.
  for (const journal::ControlSpec& design : journal::JournalForm().controls) {
    if (design.name == "StatusBar") continue;
    // The constructor sets the window's font before it creates the controls, and they inherit it.
    // A difference here means that a control was given a font of its own.
    EXPECT_EQ(Control(design.name)->font(), window_->font()) << design.name;
  }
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
    // The order matters as much as the texts: logEvent() hands the core the index of the
    // selection, not its text.
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(list->currentText(), c.selected);
    // Choice only: typing does not put text of its own into the list.
    QTest::keyClicks(list, "xyz9");
    EXPECT_FALSE(list->isEditable());
    EXPECT_EQ(list->count(), c.items.size());
    // Keys typed on a closed list search its items and may move the selection, so the test asks
    // only that the current text is still one of them.
    EXPECT_TRUE(c.items.contains(list->currentText()));
  }
}

TEST_F(JournalWindowTest, DescriptionNeverShowsScrollBars) {
  // Twenty copies of a 36-character sentence, then eight line breaks, make a text that wraps and
  // runs on downwards. Under the default policy a bar appears as soon as the text outgrows the
  // box.
  TypeInto("EventDesc",
           QString("A long description line that wraps. ").repeated(20) + "\n\n\n\n\n\n\n\nend");
  auto* desc = Control<QPlainTextEdit>("EventDesc");
  EXPECT_FALSE(desc->verticalScrollBar()->isVisible());
  EXPECT_FALSE(desc->horizontalScrollBar()->isVisible());
}

TEST_F(JournalWindowTest, OneSizeOnly) {
  const QSize size = window_->size();
  // setFixedSize() sets both limits to the one size, and the resize() below is held to them: the
  // 300 by 120 asked for has no effect.
  EXPECT_EQ(window_->minimumSize(), size);
  EXPECT_EQ(window_->maximumSize(), size);
  window_->resize(300, 120);
  EXPECT_EQ(window_->size(), size);
  // The frame offers no maximise button; the offscreen platform has no
  // window manager that would honour the size hints, so that is checked
  // by the flags the frame is made from.
  EXPECT_TRUE(window_->windowFlags().testFlag(Qt::CustomizeWindowHint));
  // Without CustomizeWindowHint Qt would add the usual title bar buttons to a plain window,
  // maximise among them, so this flag's absence means something only together with the check
  // above.
  EXPECT_FALSE(window_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window_->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  for (const journal::ControlSpec& design : journal::JournalForm().controls)
    EXPECT_TRUE(window_->rect().contains(Control(design.name)->geometry())) << design.name;
}

}  // namespace
