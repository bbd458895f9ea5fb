#include "app/tray/tray.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "app/tray/menu_item.h"
#include "app/tray/menu_popup.h"
#include "app/tray/status_icon.h"
#include "app/tray/tray_fallback.h"
#include "app/tray/tray_menu.h"
#include "app/window/alarm_dialog.h"
#include "app/window/station_file_dialog.h"
#include "core/receiver/receiver.h"
#include "core/sleep_timer.h"
#include "core/tuning.h"

namespace kelvari {
namespace {

// A menu caption shows '&' as typed only when doubled, and a tab would start the shortcut
// column: it is shown as white space.
QString menuCaption(const std::string& text) {
    return QString::fromStdString(text)
        .replace(QLatin1Char('&'), QStringLiteral("&&"))
        .replace(QLatin1Char('\t'), QStringLiteral("    "));
}

QAction* command(QObject* owner, const char* caption, const char* name, int tag) {
    auto* item = new QAction(QString::fromUtf8(caption), owner);
    item->setObjectName(QString::fromUtf8(name));
    setMenuTag(item, tag);
    return item;
}

QAction* separator(QObject* owner, const char* name) {
    auto* item = new QAction(owner);
    item->setSeparator(true);
    item->setObjectName(QString::fromUtf8(name));
    return item;
}

}  // namespace

Tray::Tray(Receiver& receiver, QWidget* window)
    : QObject(window), receiver_(receiver), window_(window) {
    icon_ = new StatusIcon(this);
    for (int i = 1; i <= StationTable::kSlots; ++i) {
        QAction* item = command(this, "", "", TagNone);
        item->setObjectName(QStringLiteral("station%1").arg(i));
        item->setVisible(false);
        stationItems_[size_t(i - 1)] = item;
    }
    stationsEnd_ = separator(this, "stationsEnd");
    muteItem_ = command(this, "&Mute", "mute", TagMute);
    setMenuChecked(muteItem_, false);
    recordItem_ = command(this, "Re&cord", "record", TagRecord);
    setMenuChecked(recordItem_, false);
    // The sleep choices: a submenu drawn as the tray menu is, one choice marked.
    sleepMenu_ = new TrayMenu(window, TrayMenu::Strip::None);
    sleepMenu_->setObjectName(QStringLiteral("sleepMenu"));
    auto* sleepChoices = new QActionGroup(sleepMenu_);
    for (const int minutes : SleepTimer::kMenuMinutes) {
        QAction* choice = sleepMenu_->addAction(
            minutes == 0 ? QStringLiteral("Off") : QStringLiteral("%1 minutes").arg(minutes));
        choice->setObjectName(QStringLiteral("sleep%1").arg(minutes));
        choice->setData(minutes);
        choice->setCheckable(true);
        choice->setChecked(minutes == 0);
        sleepChoices->addAction(choice);
        connect(choice, &QAction::triggered, this,
                [this, minutes] { receiver_.setSleep(minutes); });
    }
    sleepItem_ = command(this, "S&leep", "sleep", TagNone);
    sleepItem_->setMenu(sleepMenu_);
    alarmsItem_ = command(this, "&Alarms...", "alarms", TagCommand);
    stationFilesItem_ = command(this, "S&tation lists...", "stationFiles", TagCommand);
    findStationsItem_ = command(this, "&Find all stations", "findStations", TagCommand);
    propertiesItem_ = command(this, "P&roperties...", "properties", TagProperties);
    commandsSeparator_ = separator(this, "commandsEnd");
    exitItem_ = command(this, "E&xit", "exit", TagExit);
    // A bus tray host draws the menu itself from these, without the drawn one.
    QList<QAction*> items(stationItems_.begin(), stationItems_.end());
    items << stationsEnd_ << muteItem_ << recordItem_ << sleepItem_ << alarmsItem_
          << stationFilesItem_ << findStationsItem_ << propertiesItem_ << commandsSeparator_
          << exitItem_;
    icon_->exportMenu(items);
    // The drawn menu needs the fonts, which cost more of the start than anything else: it is
    // made on the first right click. From then on the icon pops it up itself.
    connect(icon_, &StatusIcon::menuRequested, this, [this](QPoint pos) {
        if (menu_) return;
        popUpMenu(menu(), pos);
    });

    tickTimer_ = new QTimer(this);
    tickTimer_->setInterval(10);
    connect(tickTimer_, &QTimer::timeout, this, [this] { receiver_.trayTick(); });

    // Clicks and choices that arrive while a start-up message is open wait in the receiver.
    connect(icon_, &StatusIcon::clicked, this, [this] { receiver_.toggleMute(); });
    // The wheel: one volume step a notch. The middle button: the window, which the left button
    // (the mute toggle) does not show.
    connect(icon_, &StatusIcon::wheelTurned, this, [this](int notches) {
        receiver_.setVolume(
            std::clamp(receiver_.state().VolumePosition + notches, 0, kVolumePositions));
    });
    connect(icon_, &StatusIcon::middleClicked, this, [this] { receiver_.showWindow(); });
    for (int i = 1; i <= StationTable::kSlots; ++i)
        connect(stationItem(i), &QAction::triggered, this,
                [this, i] { receiver_.chooseStation(i); });
    connect(muteItem_, &QAction::triggered, this, [this] { receiver_.toggleMute(); });
    connect(recordItem_, &QAction::triggered, this, [this] { receiver_.toggleRecording(); });
    connect(propertiesItem_, &QAction::triggered, this, [this] { receiver_.showWindow(); });
    connect(alarmsItem_, &QAction::triggered, this, [this] {
        AlarmDialog* dialog = alarmDialog();
        dialog->refresh();
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
    connect(stationFilesItem_, &QAction::triggered, this, [this] {
        StationFileDialog* dialog = stationFileDialog();
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
    connect(findStationsItem_, &QAction::triggered, this, [this] { receiver_.findStations(); });
    connect(exitItem_, &QAction::triggered, this, [this] { receiver_.quit(); });
}

void Tray::showMuted(bool muted) {
    setMenuChecked(muteItem_, muted);
    icon_->setIconIndex(muted ? 1 : 0);
}

bool Tray::muteMarked() const { return menuChecked(muteItem_); }

void Tray::showRecording(bool recording) {
    setMenuChecked(recordItem_, recording);
    icon_->setRecording(recording);
}

void Tray::showSleep(int minutes) {
    // A time the menu does not offer (from the command line) marks none.
    for (QAction* choice : sleepMenu_->actions()) choice->setChecked(choice->data() == minutes);
}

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

AlarmDialog* Tray::alarmDialog() {
    if (!alarmDialog_) alarmDialog_ = new AlarmDialog(receiver_, window_);
    return alarmDialog_;
}

StationFileDialog* Tray::stationFileDialog() {
    if (!stationFileDialog_) stationFileDialog_ = new StationFileDialog(receiver_, window_);
    return stationFileDialog_;
}

void Tray::startTick() { tickTimer_->start(); }
void Tray::stopTick() { tickTimer_->stop(); }

TrayMenu* Tray::menu() {
    if (menu_) return menu_;
    menu_ = new TrayMenu(window_);
    for (QAction* item : stationItems_) menu_->addAction(item);
    menu_->addActions({stationsEnd_, muteItem_, recordItem_, sleepItem_, alarmsItem_,
                       stationFilesItem_, findStationsItem_, propertiesItem_, commandsSeparator_,
                       exitItem_});
    menu_->setDefaultAction(propertiesItem_);
    // The right button pops this menu up ourselves, drawn by us, on an XEmbed area and for a
    // bus host that asks for it (ContextMenu).
    icon_->setMenu(menu_);
    return menu_;
}

void Tray::showIcon() {
    // The window stands in where there is no notification area; it asks for the menu only when
    // right-clicked.
    if (!fallback_) fallback_ = new TrayFallback(icon_, window_, [this] { return menu(); });
    icon_->show();
}

}  // namespace kelvari
