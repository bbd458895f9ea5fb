#include "app/tray.h"

#include <QAction>
#include <QTimer>
#include <QWidget>

#include "app/menu_item.h"
#include "app/status_icon.h"
#include "app/tray_fallback.h"
#include "app/tray_menu.h"
#include "core/receiver.h"

namespace kelvari {
namespace {

// A menu caption shows '&' as typed only when doubled, and a tab would start the shortcut
// column: it is shown as white space.
QString menuCaption(const std::string& text) {
    return QString::fromStdString(text)
        .replace(QLatin1Char('&'), QStringLiteral("&&"))
        .replace(QLatin1Char('\t'), QStringLiteral("    "));
}

QAction* command(TrayMenu* menu, const char* caption, const char* name, int tag) {
    QAction* item = menu->addAction(QString::fromUtf8(caption));
    item->setObjectName(QString::fromUtf8(name));
    setMenuTag(item, tag);
    return item;
}

}  // namespace

Tray::Tray(Receiver& receiver, QWidget* window)
    : QObject(window), receiver_(receiver), window_(window) {
    icon_ = new StatusIcon(this);
    menu_ = new TrayMenu(window);
    for (int i = 1; i <= StationTable::kSlots; ++i) {
        QAction* item = menu_->addAction(QString());
        item->setObjectName(QStringLiteral("station%1").arg(i));
        item->setVisible(false);
        setMenuTag(item, TagNone);
        stationItems_[size_t(i - 1)] = item;
    }
    stationsEnd_ = menu_->addSeparator();
    stationsEnd_->setObjectName(QStringLiteral("stationsEnd"));
    muteItem_ = command(menu_, "&Mute", "mute", TagMute);
    setMenuChecked(muteItem_, false);
    propertiesItem_ = command(menu_, "P&roperties...", "properties", TagProperties);
    menu_->setDefaultAction(propertiesItem_);
    commandsSeparator_ = menu_->addSeparator();
    commandsSeparator_->setObjectName(QStringLiteral("commandsEnd"));
    exitItem_ = command(menu_, "E&xit", "exit", TagExit);
    // The right button pops this menu up ourselves, drawn by us, on every kind of tray host.
    icon_->setMenu(menu_);

    tickTimer_ = new QTimer(this);
    tickTimer_->setInterval(10);
    connect(tickTimer_, &QTimer::timeout, this, [this] { receiver_.trayTick(); });

    // Clicks and choices that arrive while a start-up message is open wait in the receiver.
    connect(icon_, &StatusIcon::clicked, this, [this] { receiver_.toggleMute(); });
    for (int i = 1; i <= StationTable::kSlots; ++i)
        connect(stationItem(i), &QAction::triggered, this,
                [this, i] { receiver_.chooseStation(i); });
    connect(muteItem_, &QAction::triggered, this, [this] { receiver_.toggleMute(); });
    connect(propertiesItem_, &QAction::triggered, this, [this] { receiver_.showWindow(); });
    connect(exitItem_, &QAction::triggered, this, [this] { receiver_.quit(); });
}

void Tray::showMuted(bool muted) {
    setMenuChecked(muteItem_, muted);
    icon_->setIconIndex(muted ? 1 : 0);
}

bool Tray::muteMarked() const { return menuChecked(muteItem_); }

// The icon hands a picture to the desktop only when it differs from the one shown.
void Tray::showPicture(int picture) { icon_->setIconIndex(picture); }

void Tray::showHint(const std::string& text) { icon_->setHint(QString::fromStdString(text)); }

void Tray::showStationItem(int slot, const std::string& caption, bool visible) {
    QAction* item = stationItem(slot);
    item->setText(menuCaption(caption));
    item->setVisible(visible);
}

void Tray::markStationItem(int slot) {
    for (QAction* item : stationItems_) setMenuTag(item, TagNone);
    if (StationTable::isSlot(slot)) setMenuTag(stationItem(slot), TagCurrentStation);
}

void Tray::startTick() { tickTimer_->start(); }
void Tray::stopTick() { tickTimer_->stop(); }

void Tray::showIcon() {
    if (!fallback_) fallback_ = new TrayFallback(icon_, window_, menu_);
    icon_->show();
}

}  // namespace kelvari
