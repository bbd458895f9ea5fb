#pragma once
// The notification-area icon: a picture by index (0 to 6), a plain-text hint, a left click that
// toggles once also for a double click, and the menu on the right button. Two kinds of hosts:
// a StatusNotifierItem host (a watcher on the session bus) gets our item and draws the menu
// exported to it; an XEmbed notification area gets QSystemTrayIcon, and the right button pops
// up our own drawn menu at the pointer. The bus host is preferred when both are there.
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/tray_animation.h"

class QAction;
class QMenu;

namespace kelvari {

class StatusNotifierItem;

class StatusIcon : public QObject {
    Q_OBJECT
  public:
    explicit StatusIcon(QObject* parent = nullptr);
    // With KELVARI_TRAY_STATS=1 in the environment, prints the number of pictures that reached
    // the desktop to stderr.
    ~StatusIcon() override;

    // Shows picture `index`; the desktop gets it only when it differs from the one shown, so a
    // timer may set it every tick for nothing. An index outside 0 to 6 is ignored. On a bus
    // host the animation's frames come one a second at most (each costs the host the same
    // whatever it shows); a change of state shows at once.
    static constexpr qint64 kBusFrameGapMs = 1000;
    void setIconIndex(int index);
    int iconIndex() const { return index_; }
    // The picture with a red dot while a recording runs.
    void setRecording(bool recording);
    bool recording() const { return recording_; }
    // Pictures handed to the desktop so far.
    int changeCount() const { return changes_; }

    // The hint, as plain text, its lines broken only where it breaks them. An XEmbed area
    // gets it as plain text too, or escaped where Qt would take it for markup; a bus
    // host shows the title as typed. An empty hint shows no tooltip at all.
    void setHint(const QString& text);
    QString hint() const { return hint_; }
    // The tooltip the XEmbed icon carries.
    QString desktopToolTip() const;

    // The menu popped up on the right button. Not owned.
    void setMenu(QMenu* menu) { menu_ = menu; }
    // The items a bus host draws as the menu, in order (the drawn menu's); not owned.
    void exportMenu(const QList<QAction*>& items);

    // Puts the icon in the notification area. Without one, reports trayAvailable(false) and
    // watches for one appearing (a bus watcher at once, an XEmbed area every pollInterval),
    // then shows the icon and reports true; the same when the host goes and comes back.
    void show();
    void hide();
    bool isTrayAvailable() const { return trayAvailable_; }
    // Which host shows the icon now.
    enum class Host { None, Bus, XEmbed };
    Host host() const { return host_; }
    StatusNotifierItem* busItem() const { return busItem_; }

    // Seams: what says whether an XEmbed notification area exists, and the clock for the double
    // click.
    void setAvailabilityProbe(std::function<bool()> probe) { probe_ = std::move(probe); }
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    void setPollInterval(int ms) { poll_.setInterval(ms); }

    // A turn of the wheel over the icon. Qt and KDE count in 120ths of a notch, positive away
    // from the user; GTK hosts (gtk-sni-tray, waybar) send 1 a notch, negative away from the
    // user, as GTK counts. So until a host has sent a whole notch, each call is one notch the
    // other way round.
    void handleWheel(int delta);

  public slots:
    // What the desktop reports; connected to QSystemTrayIcon::activated.
    void handleActivation(QSystemTrayIcon::ActivationReason reason);
    // The right button on the icon at `globalPos`: the menu set pops up there.
    void openMenu(QPoint globalPos);

  signals:
    // A left click: the mute toggle.
    void clicked();
    // The right button, with the pointer's position; the menu set is already popped up.
    void menuRequested(QPoint globalPos);
    // The middle button (a bus host's SecondaryActivate).
    void middleClicked();
    // Whole notches of the wheel, positive away from the user.
    void wheelTurned(int notches);
    // false: no notification area, the program must show itself; true: one appeared.
    void trayAvailabilityChanged(bool available);
    // The picture or the hint changed (what a stand-in for the icon shows).
    void pictureChanged(int index);
    void hintChanged(const QString& text);

  protected:
    // The XEmbed icon's wheel events, which Qt passes to the QSystemTrayIcon.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void updateHost();
    void setAvailable(bool available);
    QSystemTrayIcon& xembedIcon();
    const QIcon& icon(int index);
    void printStats();

    // Made only when an XEmbed area is used: Qt picks its own bus icon for a QSystemTrayIcon
    // made while a watcher is up, and keeps that choice for the whole run.
    std::unique_ptr<QSystemTrayIcon> tray_;
    StatusNotifierItem* busItem_;
    Host host_ = Host::None;
    QIcon icons_[2][7];  // without and with the recording's dot
    bool recording_ = false;
    int index_ = -1;
    TrayPicturePace pace_;
    int changes_ = 0;
    QString hint_;
    int wheelRest_ = 0;            // 120ths of a notch not yet turned
    bool wheelInNotches_ = false;  // the host counts in 120ths of a notch
    QMenu* menu_ = nullptr;
    bool shown_ = false;
    bool trayAvailable_ = true;
    QTimer poll_;
    std::function<bool()> probe_;
    std::function<qint64()> clock_;
    qint64 lastTrigger_ = -1;
    bool statsPrinted_ = false;
};

}  // namespace kelvari
