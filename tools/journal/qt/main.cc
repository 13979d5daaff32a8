// journal: the logging window.  Wires Qt to the core and the system's
// library loader; everything the window decides lives in the core.
#include <QApplication>

#include "platform/dynamic_library.h"
#include "tools/journal/qt/journal_window.h"

int main(int argc, char *argv[])
{
    // QApplication also sets the C locale from the environment, which is
    // the 8-bit encoding the library's texts are handed over in.
    QApplication app(argc, argv);
    JournalWindow window(platform::SystemLibraryLoader());
    window.show();
    return app.exec();
}
