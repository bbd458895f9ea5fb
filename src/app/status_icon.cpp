#include "app/status_icon.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QMenu>
#include <QTextDocument>
#include <cstdio>

#include "app/artwork.h"

namespace kelvari {

StatusIcon::StatusIcon(QObject* parent) : QObject(parent) {
    probe_ = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
    poll_.setInterval(2000);
    connect(&poll_, &QTimer::timeout, this, &StatusIcon::pollForTray);
    connect(&tray_, &QSystemTrayIcon::activated, this, &StatusIcon::handleActivation);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &StatusIcon::printStats);
    setIconIndex(0);
    setHint("Kelvari");
}

StatusIcon::~StatusIcon() { printStats(); }

void StatusIcon::printStats() {
    if (statsPrinted_ || qEnvironmentVariable("KELVARI_TRAY_STATS") != "1") return;
    statsPrinted_ = true;
    std::fprintf(stderr, "kelvari: tray picture changes: %d\n", changes_);
    std::fflush(stderr);
}

void StatusIcon::setIconIndex(int index) {
    if (index < 0 || index >= artwork::kTrayIconCount || index == index_) return;
    index_ = index;
    // Each picture is drawn the first time it is shown: most runs never show some of them.
    if (icons_[index].isNull()) icons_[index] = artwork::trayIcon(index);
    tray_.setIcon(icons_[index]);
    ++changes_;
    emit pictureChanged(index);
}

void StatusIcon::setHint(const QString& text) {
    hint_ = text;
    // Rich text with the name escaped: shown as typed both by hosts that render markup and by
    // Qt's own tooltip, which would show a bare "&lt;" literally.
    tray_.setToolTip(Qt::convertFromPlainText(text, Qt::WhiteSpacePre));
    emit hintChanged(text);
}

void StatusIcon::show() {
    shown_ = true;
    trayAvailable_ = probe_();
    if (trayAvailable_) {
        tray_.show();
        return;
    }
    poll_.start();
    emit trayAvailabilityChanged(false);
}

void StatusIcon::hide() {
    shown_ = false;
    poll_.stop();
    tray_.hide();
}

void StatusIcon::pollForTray() {
    if (!shown_ || !probe_()) return;
    poll_.stop();
    trayAvailable_ = true;
    tray_.show();
    emit trayAvailabilityChanged(true);
}

void StatusIcon::handleActivation(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger: {
            // XEmbed sends Trigger then DoubleClick for a double click; StatusNotifierItem hosts
            // send two Triggers. Either way the double click toggles once.
            const qint64 now = clock_();
            if (lastTrigger_ >= 0 && now - lastTrigger_ < QApplication::doubleClickInterval()) {
                lastTrigger_ = -1;
                return;
            }
            lastTrigger_ = now;
            emit clicked();
            return;
        }
        case QSystemTrayIcon::Context: {
            const QPoint pos = QCursor::pos();
            if (menu_) {
                menu_->popup(pos);
                menu_->activateWindow();
            }
            emit menuRequested(pos);
            return;
        }
        case QSystemTrayIcon::DoubleClick:
            // XEmbed's second press: the double click is over, a press after it is a new click.
            lastTrigger_ = -1;
            return;
        default:
            return;  // MiddleClick, Unknown
    }
}

}  // namespace kelvari
