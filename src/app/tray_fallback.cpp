#include "app/tray_fallback.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include "app/status_icon.h"

namespace kelvari {

TrayFallback::TrayFallback(StatusIcon* icon, QWidget* window, QMenu* menu)
    : QObject(window), window_(window), menu_(menu) {
    connect(icon, &StatusIcon::trayAvailabilityChanged, this,
            [this](bool available) { setActive(!available); });
    connect(window_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (active_) menu_->popup(window_->mapToGlobal(pos));
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { closing_ = true; });
    window_->installEventFilter(this);
}

void TrayFallback::setActive(bool active) {
    active_ = active;
    window_->setContextMenuPolicy(active ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    if (active)
        window_->show();
    else
        window_->hide();
}

// While it stands in for the icon, hiding the window (the close picture) would leave nothing
// to reach the program by: show it again once the hide is through.
bool TrayFallback::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        // The close event comes before the hide it causes, so that hide is left alone.
        if (event->type() == QEvent::Close) closing_ = true;
        if (event->type() == QEvent::Hide && active_ && !closing_)
            QTimer::singleShot(0, window_, [this] {
                // Tested again because a tray may have appeared, or quitting begun, since the
                // hide.
                if (active_ && !closing_) window_->show();
            });
    }
    return false;
}

}  // namespace kelvari
