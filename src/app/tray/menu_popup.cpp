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

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace kelvari {
namespace {

constexpr int kIpcWaitMs = 500;
constexpr int kMapWaitMs = 1000;

bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// One command to sway over its IPC socket (SWAYSOCK); whether sway carried it out.
bool swayCommand(const QString& command) {
#ifdef _WIN32
    (void)command;
    return false;
#else
    const QByteArray path = qgetenv("SWAYSOCK");
    sockaddr_un address{};
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const timeval wait{0, kIpcWaitMs * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    // "i3-ipc", the payload's length and the message type (0: run a command), in the
    // machine's byte order; the answer has the same header.
    const QByteArray payload = command.toUtf8();
    QByteArray message("i3-ipc");
    const quint32 header[2] = {quint32(payload.size()), 0};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message.append(payload);
    QByteArray reply;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) == message.size()) {
        char buffer[512];
        quint32 length = 0;
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            reply.append(buffer, qsizetype(n));
            if (reply.size() >= 14) {
                std::memcpy(&length, reply.constData() + 6, sizeof length);
                if (reply.size() >= 14 + qsizetype(length)) break;
            }
        }
        reply = reply.mid(14, length);
    }
    ::close(fd);
    return reply.contains("\"success\": true") || reply.contains("\"success\":true");
#endif
}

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
    const QString command = QStringLiteral(
                                "[pid=%1 title=\"^%2$\"] floating enable, border none, "
                                "move absolute position %3 %4")
                                .arg(QCoreApplication::applicationPid())
                                .arg(QString::fromUtf8(kMenuTitle))
                                .arg(place.x())
                                .arg(place.y());
    // Once sway has it.
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    auto* poll = new QTimer(menu);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, menu, [=] {
        const QWindow* window = menu->windowHandle();
        if (waited->elapsed() < kMapWaitMs && !(window && window->isExposed())) return;
        poll->deleteLater();
        if (menu->isVisible()) swayCommand(command);
    });
    poll->start();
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
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    auto moved = std::make_shared<bool>(false);
    auto* poll = new QTimer(from);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, from, [=, menu = QPointer<QMenu>(menu)] {
        QWindow* window = from->windowHandle();
        const bool late = waited->elapsed() > kMapWaitMs;
        if (!late && !(window && window->isExposed())) return;
        if (!*moved) {
            *moved = true;
            swayCommand(QStringLiteral("[pid=%1 title=\"^%2$\"] move absolute position %3 %4")
                            .arg(QCoreApplication::applicationPid())
                            .arg(QString::fromUtf8(kMenuAnchorTitle))
                            .arg(globalPos.x())
                            .arg(globalPos.y()));
        }
        if (!late && !from->entered) return;
        poll->deleteLater();
        if (!menu) return;
        popUpFrom(menu, from, globalPos);
        QObject::connect(menu, &QMenu::aboutToHide, from, &QWidget::hide, Qt::SingleShotConnection);
    });
    poll->start();
}

}  // namespace kelvari
