// Writes a picture of the window as it opens to the PNG file named on the
// command line, for the documentation.  Run with QT_QPA_PLATFORM=offscreen
// where there is no display.
#include <QApplication>
#include <QPixmap>
#include <cstdio>

#include "platform/dynamic_library.h"
#include "tools/journal/qt/journal_window.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        fprintf(stderr, "usage: journal_screenshot FILE.png\n");
        return 2;
    }
    JournalWindow window(platform::SystemLibraryLoader());
    window.show();
    QApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        fprintf(stderr, "journal_screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
