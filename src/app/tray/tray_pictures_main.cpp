// Build tool: writes the tray pictures as an icon theme tree for the package to install, so
// bus tray hosts find them by name in the desktop's own theme.
//
//   kelvari-tray-pictures DIR     (DIR/hicolor/22x22/apps/kelvari-tray-0.png ...)
#include <QGuiApplication>
#include <cstdio>

#include "app/tray/status_notifier_item.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvari-tray-pictures DIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (kelvari::writeTrayPictures(QString::fromLocal8Bit(argv[1]), true) < 0) {
        std::fprintf(stderr, "kelvari-tray-pictures: cannot write the pictures under %s\n",
                     argv[1]);
        return 1;
    }
    return 0;
}
