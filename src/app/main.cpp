#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "platform/port_access_check.h"
#include "platform/settings_store.h"

int main(int argc, char** argv) {
    // Port rights are per thread and pass to threads started later: take them before Qt
    // starts any, and let the raw-I/O capability go for good right after.
    bool simulate = false;
    for (int i = 1; i < argc; ++i) simulate = simulate || std::strcmp(argv[i], "--simulate") == 0;
    kelvari::PortAccessGrant grant;
    try {
        if (simulate) {
            kelvari::dropRawIoCapability();
        } else {
            auto store = kelvari::makePlatformSettingsStore();
            grant = kelvari::acquireStartupPortAccess(*store);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvari: %s\n", e.what());
        return 1;
    }

    QApplication app(argc, argv);
    app.setApplicationName("Kelvari");
    if (!simulate) {
        kelvari::CheckPortAccess(grant, [](const std::string& title, const std::string& text) {
            QMessageBox::warning(nullptr, QString::fromStdString(title),
                                 QString::fromStdString(text));
        });
    }
    QWidget w;
    w.show();
    return app.exec();
}
