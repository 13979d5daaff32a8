#include "tools/journal/qt/journal_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "tools/journal/core/form_layout.h"

namespace {

constexpr int kDefaultFontPoints = 8;

QString toQString(std::u16string_view text) {
  return QStringView(text.data(), qsizetype(text.size())).toString();
}

// The description exactly as typed.  QPlainTextEdit::toPlainText() would
// turn non-breaking spaces into blanks; only its line breaks are wanted.
std::u16string descriptionText(const QPlainTextEdit* edit) {
  QString text = edit->document()->toRawText();
  for (QChar& c : text) {
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
  }
  return text.toStdU16String();
}

}  // namespace

JournalWindow::JournalWindow(platform::LibraryLoader& loader, QWidget* parent)
    : QWidget(parent), routines_(loader), journal_(*this, routines_) {
  const journal::FormSpec& form = journal::JournalForm();
  setObjectName(QString::fromLatin1(form.name.data(), qsizetype(form.name.size())));
  setWindowTitle(toQString(form.caption));
  dpi_ = qRound(screen()->logicalDotsPerInch());
  // The toolkit's own family at the 8 points of the Windows window's
  // default font: the captions were laid out for that size and fit their
  // rectangles at it.
  QFont defaultFont = font();
  defaultFont.setPointSize(kDefaultFontPoints);
  setFont(defaultFont);

  for (const journal::ControlSpec& design : form.controls) {
    QWidget* control = createControl(design);
    control->setObjectName(QString::fromLatin1(design.name.data(), qsizetype(design.name.size())));
    control->setGeometry(pixelRect(design.rect));
    if (design.sizes_to_caption) control->adjustSize();
  }

  const std::vector<const journal::ControlSpec*> order = journal::FocusOrder(form);
  QWidget* previous = nullptr;
  for (const journal::ControlSpec* design : order) {
    auto* control = findChild<QWidget*>(
        QString::fromLatin1(design->name.data(), qsizetype(design->name.size())));
    if (previous)
      setTabOrder(previous, control);
    else
      control->setFocus();  // taken when the window first becomes active
    previous = control;
  }

  // Start-up, before the window is first shown.
  for (std::u16string_view item : journal::kEventIdItems) eventId_->addItem(toQString(item));
  for (std::u16string_view item : journal::kEventLevelItems) eventLevel_->addItem(toQString(item));
  eventId_->setCurrentIndex(journal::kInitialEventIdSelection);
  eventLevel_->setCurrentIndex(journal::kInitialEventLevelSelection);

  // The frame's corner goes to the layout's position; its width and height
  // are the client area's, with the frame around it: at that outer size
  // the title bar would hide the status line, the only place results show.
  // move() places the frame and setFixedSize() sizes the client area.
  // Nothing in the window follows a change of its size, so it has one
  // size only: it can be neither resized nor maximised.
  const QRect outer = pixelRect(form.outer);
  move(outer.topLeft());
  setFixedSize(outer.size());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
}

QWidget* JournalWindow::createControl(const journal::ControlSpec& design) {
  const QString caption = toQString(design.caption);
  switch (design.kind) {
    case journal::ControlKind::kLabel: {
      auto* label = new QLabel(caption, this);
      // A status line such as "Source < table> Created OK" is text, not markup.
      label->setTextFormat(Qt::PlainText);
      if (design.bordered) {
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setLineWidth(1);
      }
      if (design.status_font) {
        const journal::FontSpec& statusFont = journal::JournalForm().status_font;
        QFont font(
            QString::fromLatin1(statusFont.family.data(), qsizetype(statusFont.family.size())));
        font.setPointSizeF(statusFont.points);
        font.setBold(statusFont.bold);
        label->setFont(font);
      }
      if (design.name == "StatusBar") statusBar_ = label;
      return label;
    }
    case journal::ControlKind::kTextBox: sourceName_ = new QLineEdit(this); return sourceName_;
    case journal::ControlKind::kMultiLineTextBox:
      eventDesc_ = new QPlainTextEdit(this);
      eventDesc_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      eventDesc_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      // Tab moves on along the focus order, as in every other control.
      eventDesc_->setTabChangesFocus(true);
      return eventDesc_;
    case journal::ControlKind::kButton: {
      auto* button = new QPushButton(caption, this);
      // Enter clicks the button that has the focus, as Space does and as
      // in the Windows window; outside a dialog no button is ever the
      // default one, so Enter in a field clicks nothing.
      button->setAutoDefault(true);
      button->setDefault(false);
      if (design.name == "CreateSource")
        connect(button, &QPushButton::clicked, this, &JournalWindow::createSource);
      else if (design.name == journal::kLogEventButton)
        connect(button, &QPushButton::clicked, this, &JournalWindow::logEvent);
      else if (design.name == journal::kExitButton)
        connect(button, &QPushButton::clicked, this, &JournalWindow::exitProgram);
      return button;
    }
    case journal::ControlKind::kDropDownList: {
      auto* list = new QComboBox(this);
      list->setEditable(false);
      if (design.name == "EventID")
        eventId_ = list;
      else
        eventLevel_ = list;
      return list;
    }
  }
  return nullptr;
}

QRect JournalWindow::pixelRect(const journal::TwipsRect& twips) const {
  return QRect(journal::TwipsToPixels(twips.left, dpi_), journal::TwipsToPixels(twips.top, dpi_),
               journal::TwipsToPixels(twips.width, dpi_),
               journal::TwipsToPixels(twips.height, dpi_));
}

void JournalWindow::ShowWarning(std::u16string_view text) {
  QMessageBox::warning(this, toQString(journal::kAppTitle), toQString(text), QMessageBox::Ok);
}

void JournalWindow::StatusUpdate(std::u16string_view text) {
  statusBar_->setText(toQString(text));
  statusBar_->repaint();
}

void JournalWindow::EndWithRunTimeError(const journal::RunTimeError& error) {
  QMessageBox::critical(this, toQString(journal::kAppTitle),
                        QString::fromLocal8Bit(error.Report()));
  QCoreApplication::exit(journal::kRunTimeErrorExitCode);
}

void JournalWindow::createSource() { journal_.CreateSource(sourceName_->text().toStdU16String()); }

void JournalWindow::logEvent() {
  journal_.LogEvent(sourceName_->text().toStdU16String(), descriptionText(eventDesc_),
                    eventId_->currentIndex(), eventLevel_->currentIndex());
}

void JournalWindow::exitProgram() {
  // exit() rather than quit(): quit() would first offer every window a
  // close event, and Exit ends the program without any further event.
  QCoreApplication::exit(0);
}
