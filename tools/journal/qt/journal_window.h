// The window fJournal with Qt Widgets: built from the core's layout table,
// it hands the controls' texts and selections to the core and shows what
// the core asks for.
#ifndef VANTOR_TOOLS_JOURNAL_QT_JOURNAL_WINDOW_H_
#define VANTOR_TOOLS_JOURNAL_QT_JOURNAL_WINDOW_H_

#include <QWidget>

#include "tools/journal/core/form_layout.h"
#include "tools/journal/core/journal.h"

QT_BEGIN_NAMESPACE
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
QT_END_NAMESPACE

class JournalWindow : public QWidget, public journal::JournalView {
  Q_OBJECT

 public:
  explicit JournalWindow(platform::LibraryLoader& loader, QWidget* parent = nullptr);

  void ShowWarning(std::u16string_view text) override;
  void StatusUpdate(std::u16string_view text) override;
  void EndWithRunTimeError(const journal::RunTimeError& error) override;

 protected:
 private slots:
  void createSource();
  void logEvent();
  void exitProgram();

 private:
  QWidget* createControl(const journal::ControlSpec& design);
  QRect pixelRect(const journal::TwipsRect& twips) const;

  int dpi_;

  QLineEdit* sourceName_ = nullptr;
  QPlainTextEdit* eventDesc_ = nullptr;
  QComboBox* eventId_ = nullptr;
  QComboBox* eventLevel_ = nullptr;
  QLabel* statusBar_ = nullptr;

  journal::LibraryRoutines routines_;
  journal::Journal journal_;
};

#endif  // VANTOR_TOOLS_JOURNAL_QT_JOURNAL_WINDOW_H_
