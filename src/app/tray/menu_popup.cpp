#include "app/tray/menu_popup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <memory>

#include "app/desktop/sway_ipc.h"

namespace kelvari {
namespace {

constexpr int kEnterWaitMs = 500;

bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// A see-through one-pixel window that notes when the pointer comes onto it: Qt makes a
// popup only for a window that has had input (the popup grabs with that input's serial).
class MenuAnchor : public QWidget {
  public:
    MenuAnchor() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowTitle(QString::fromUtf8(kMenuAnchorTitle));
        // A fixed size: sway floats it instead of tiling it.
        setFixedSize(1, 1);
    }
    bool entered = false;

  protected:
    void enterEvent(QEnterEvent*) override { entered = true; }
    void hideEvent(QHideEvent*) override { entered = false; }
};

MenuAnchor* anchor() {
    static QPointer<MenuAnchor> made;
    if (!made) {
        made = new MenuAnchor;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, made, &QObject::deleteLater);
    }
    return made;
}

// Closes the menu when it stops being the active window: shown as a window of its own it
// sees no click elsewhere on the desktop.
class CloseOnDeactivate : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowDeactivate)
            if (auto* menu = qobject_cast<QMenu*>(watched)) menu->close();
        return false;
    }
};

void popUpFrom(QMenu* menu, QWidget* parent, QPoint globalPos) {
    menu->setWindowTitle(QString::fromUtf8(kMenuTitle));
    menu->winId();
    if (menu->windowHandle() && parent->windowHandle())
        menu->windowHandle()->setTransientParent(parent->windowHandle());
    menu->popup(globalPos);
    menu->activateWindow();
    // Qt makes a popup only from a window that has had a button or key pressed on it: without,
    // the menu is a window of its own. Sway then floats it without a frame at the place, kept
    // on the screen as a popup would be (a popup is no window and matches nothing).
    QRect place(globalPos, menu->sizeHint());
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->geometry();
        place.moveRight(std::min(place.right(), area.right()));
        place.moveBottom(std::min(place.bottom(), area.bottom()));
        place.moveLeft(std::max(place.left(), area.left()));
        place.moveTop(std::max(place.top(), area.top()));
    }
    const QString command =
        swayCriteria(QString::fromUtf8(kMenuTitle)) +
        QStringLiteral(" floating enable, border none, move absolute position %1 %2")
            .arg(place.x())
            .arg(place.y());
    swayCommandOnceMapped(menu, command);
    static QPointer<CloseOnDeactivate> closer;
    if (!closer) closer = new CloseOnDeactivate(qApp);
    menu->removeEventFilter(closer);
    menu->installEventFilter(closer);
}

}  // namespace

void popUpMenu(QMenu* menu, QPoint globalPos) {
    if (!onWayland()) {
        menu->popup(globalPos);
        menu->activateWindow();
        return;
    }
    MenuAnchor* from = anchor();
    from->hide();
    from->move(globalPos);
    from->show();
    // Once sway has mapped the anchor it is moved to the place, under the pointer; once the
    // pointer is on it the menu opens at its corner, where Qt takes it to be.
    const QString move =
        swayCriteria(QString::fromUtf8(kMenuAnchorTitle)) +
        QStringLiteral(" move absolute position %1 %2").arg(globalPos.x()).arg(globalPos.y());
    swayCommandOnceMapped(from, move, [from, globalPos, menu = QPointer<QMenu>(menu)](bool) {
        auto waited = std::make_shared<QElapsedTimer>();
        waited->start();
        auto* poll = new QTimer(from);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, from, [=] {
            if (!from->entered && waited->elapsed() < kEnterWaitMs) return;
            poll->deleteLater();
            if (!menu) return;
            popUpFrom(menu, from, globalPos);
            QObject::connect(menu, &QMenu::aboutToHide, from, &QWidget::hide,
                             Qt::SingleShotConnection);
        });
        poll->start();
    });
}

}  // namespace kelvari
