// journal: the logging window.  Wires Qt to the core and the system's
// library loader; everything the window decides lives in the core.
#include <QApplication>
#include <memory>

#include "platform/dynamic_library.h"
#include "tools/journal/qt/journal_window.h"
#include "tools/journal/qt/no_display.h"

int main(int argc, char* argv[]) {
  // Qt opens the display while the application starts and the window's
  // own when it is first shown; where either cannot be, Qt would abort,
  // crash or show nothing, each with a message of its own.
  auto guard = std::make_unique<NoDisplayGuard>();
  // QApplication also sets the C locale from the environment, which is
  // the 8-bit encoding the library's texts are handed over in.
  QApplication app(argc, argv);
  if (const char* why = WhyNoScreen()) guard->Fail(why);
  if (const char* why = WhyUnseen()) guard->FailBecause(why);
  JournalWindow window(platform::SystemLibraryLoader());
  window.show();
  if (const char* why = WhyNotShown(window)) guard->Fail(why);
  guard.reset();
  return app.exec();
}
