// Writes the program's icon as PNGs (kelvari-16.png ... kelvari-256.png) for packaging.
//   kelvari-icons DIR
#include <QGuiApplication>
#include <cstdio>

#include "app/artwork.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvari-icons DIR\n");
        return 2;
    }
    // No display is needed to draw.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString error;
    if (!kelvari::artwork::writeApplicationIcons(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "kelvari-icons: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
