#pragma once
// The tray: the notification-area icon, its drawn menu (the station items, Mute, Record, Sleep,
// Properties, Exit), the 10 ms tick of the icon's animation, and the window standing in where the
// desktop has no notification area. Every click and choice goes to the receiver.
#include <QObject>
#include <array>
#include <string>

#include "stations/station_table.h"

class QAction;
class QMenu;
class QTimer;
class QWidget;

namespace kelvari {

class AlarmDialog;
class StationFileDialog;
class Receiver;
class StatusIcon;
class TrayFallback;
class TrayMenu;

class Tray : public QObject {
    Q_OBJECT
  public:
    // `window` stands in for the icon where there is no notification area.
    Tray(Receiver& receiver, QWidget* window);

    // The mute mark and the playing (0) or muted (1) picture.
    void showMuted(bool muted);
    void showPicture(int picture);
    void showHint(const std::string& text);
    void showStationItem(int slot, const std::string& caption, bool visible);
    // The current-station mark on one item, or on none for 0.
    void markStationItem(int slot);
    // The Record item's mark, and the Sleep choice (0 off, else minutes).
    void showRecording(bool recording);
    void showSleep(int minutes);

    void startTick();
    void stopTick();
    // Puts the icon in the notification area, once the start-up is through; where there is
    // none, the window is shown instead until one appears.
    void showIcon();

    StatusIcon* icon() const { return icon_; }
    // The drawn menu, made when first asked for.
    TrayMenu* menu();
    QAction* stationItem(int slot) const { return stationItems_.at(size_t(slot - 1)); }
    QAction* stationsEnd() const { return stationsEnd_; }
    QAction* muteItem() const { return muteItem_; }
    QAction* recordItem() const { return recordItem_; }
    QAction* sleepItem() const { return sleepItem_; }
    QAction* alarmsItem() const { return alarmsItem_; }
    QAction* findStationsItem() const { return findStationsItem_; }
    // The alarms dialog, made when first asked for.
    AlarmDialog* alarmDialog();
    QAction* stationFilesItem() const { return stationFilesItem_; }
    // The station lists dialog (export, import), made when first asked for.
    StationFileDialog* stationFileDialog();
    // The Sleep submenu's choices: off, 15, 30, 60 and 90 minutes.
    QMenu* sleepMenu() const { return sleepMenu_; }
    QAction* propertiesItem() const { return propertiesItem_; }
    QAction* commandsSeparator() const { return commandsSeparator_; }
    QAction* exitItem() const { return exitItem_; }
    QTimer* tickTimer() const { return tickTimer_; }
    TrayFallback* fallback() const { return fallback_; }
    // The mute mark as the menu shows it.
    bool muteMarked() const;

  private:
    Receiver& receiver_;
    QWidget* window_;
    StatusIcon* icon_;
    TrayMenu* menu_ = nullptr;
    std::array<QAction*, StationTable::kSlots> stationItems_{};
    QAction* stationsEnd_;
    QAction* muteItem_;
    QAction* recordItem_;
    QAction* sleepItem_;
    QAction* alarmsItem_;
    QAction* findStationsItem_;
    AlarmDialog* alarmDialog_ = nullptr;
    QAction* stationFilesItem_;
    StationFileDialog* stationFileDialog_ = nullptr;
    QMenu* sleepMenu_;
    QAction* propertiesItem_;
    QAction* commandsSeparator_;
    QAction* exitItem_;
    QTimer* tickTimer_;
    TrayFallback* fallback_ = nullptr;
};

}  // namespace kelvari
