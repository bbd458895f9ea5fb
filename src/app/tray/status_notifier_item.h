#pragma once
// The tray icon on StatusNotifierItem hosts (KDE, GNOME's AppIndicator, XFCE, waybar, ...):
// org.kde.StatusNotifierItem on the session bus, registered with the watcher whenever one is
// there, also one that comes after the program or replaces another, with the menu exported
// beside it. Pictures go by themed name, installed in the icon theme (by the package, or else
// in the user's own icon folder), with a few sizes as pixels beside the name for hosts that
// draw those; failing that a folder the host is told of.
#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <memory>

class QDBusServiceWatcher;
class QFileSystemWatcher;
class QAction;
class QTemporaryDir;

namespace kelvari {

class TrayDbusMenu;

// A picture: width, height and ARGB32 pixels in network byte order, (iiay).
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
// (sa(iiay)ss): icon name, pictures, title, text.
struct SniToolTip {
    QString iconName;
    QList<SniPixmap> pixmaps;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& tip);
void registerStatusNotifierTypes();

// The tray pictures by themed name: "kelvari-tray-0" to "kelvari-tray-6".
QString trayPictureName(int index);
// Writes them as an icon theme tree under `root` (root/hicolor/22x22/apps/...), with the tree's
// own index.theme if asked, and as loose files in `root` itself if asked; how many files
// changed, or -1 when one cannot be written.
int writeTrayPictures(const QString& root, bool withIndex, bool loose = false);
// Whether the package installed them where the desktop's icon theme finds them.
bool trayPicturesInstalled();
// An index.theme for the user's own hicolor folder: `base` (the one there, else the system's)
// with our picture folders added to its Directories, so hosts that read only folders with an
// index find them and those that take the first index found still see every system folder.
QString sharedThemeIndex(const QString& base);
// Writes it under `root` (root/hicolor/index.theme) from the index there or the first of
// `systemRoots`; false when it cannot be written.
bool writeSharedThemeIndex(const QString& root, const QStringList& systemRoots);

// Whether a host, by its process name, shows the tooltip's title as markup (then it gets the
// text escaped) rather than as typed. Most do (waybar, with a warning and the previous text
// for a lone '&'); the few that show it as typed are listed.
bool hostReadsToolTipAsMarkup(const QString& processName);
// Whether a host reads the icon themes only when it starts (swaybar): it is told of the
// user's own folder, whose theme may be newer than the host.
bool hostReadsThemesOnlyAtStart(const QString& processName);
// The text as markup that shows it as typed.
QString escapedForMarkup(const QString& text);

class StatusNotifierItem : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
    static constexpr const char* kItemPath = "/StatusNotifierItem";

    enum class HostState {
        NoWatcher,  // nobody to register with: not shown
        Asking,     // a watcher is there, its answer has not come yet
        NoHost,     // registered, but the watcher knows no host that shows items
        Hosted,     // shown by a host
    };

    explicit StatusNotifierItem(QDBusConnection bus, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // The menu exported for the host to draw: these items in this order (not owned).
    void setMenuItems(const QList<QAction*>& items);
    // Picture 0 to 6 of the tray set. Changes within a few ms of each other reach the host as
    // one, the last.
    void setIconIndex(int index);
    // With the recording's dot, or without; it goes out with the picture's changes.
    void setRecording(bool recording);
    // The tooltip's title, plain text; empty: no tooltip. Sent escaped while a host that
    // reads it as markup shows the item.
    void setToolTip(const QString& title);
    bool toolTipAsMarkup() const { return toolTipAsMarkup_; }

    // Takes the item's bus name and registers with the watcher, now or when one appears.
    void start();
    void stop();
    HostState hostState() const { return state_; }

    // What a host reads. The item also holds this well-known name, but is registered by the
    // connection's unique one.
    QString serviceName() const;
    QString iconName() const;
    // What the picture shows, in words (IconAccessibleDesc).
    QString iconDescription() const;
    QString iconThemePath() const;
    QList<SniPixmap> iconPixmaps() const;
    SniToolTip toolTip() const;
    bool hasMenu() const { return menu_ != nullptr; }
    TrayDbusMenu* dbusMenu() const { return menu_; }

    // The pixmaps sent when no picture folder can be written: the sizes trays use most.
    static QList<SniPixmap> pixmapsFor(int index, bool recording = false);

  signals:
    void hostStateChanged();
    // A host's Activate and ContextMenu, after the call has been answered.
    void activated();
    // Where the host asks for the menu, in the desktop's coordinates.
    void contextMenuRequested(QPoint globalPos);
    // SecondaryActivate (the middle button), answered first too.
    void secondaryActivated();
    // Scroll on the vertical: its delta as the host sends it (positive: away from the user).
    void scrolled(int delta);

    // Relayed to the bus while registered.
    void NewIcon();
    void NewToolTip();
    void NewTitle();
    void NewStatus(const QString& status);

  private slots:
    void hostRegistered();
    void hostUnregistered();

  private:
    void setState(HostState state);
    void askWatcher();
    void askForHost();
    void watcherOwnerChanged(const QString& newOwner);
    // Looks at the hosts on the bus (their process names) for how they read the tooltip.
    void askHostKinds();
    // How the hosts on the bus, by process name, read the tooltip and the pictures.
    void hostsKnown(const QStringList& processNames);
    bool preparePictures();
    // Decides again when the installed pictures change, not only at start.
    void watchInstalledPictures();
    void askToAnnounce();
    void announceIcon();

    QDBusConnection bus_;
    bool started_ = false;
    bool registered_ = false;
    HostState state_ = HostState::NoWatcher;
    int generation_ = 0;  // answers to an older question are dropped
    int refusals_ = 0;
    int index_ = 0;   // what the host reads
    int wanted_ = 0;  // the last asked for; announced once the changes settle
    QTimer iconSettle_;
    bool recording_ = false;
    bool wantedRecording_ = false;
    mutable QList<SniPixmap> pixmapCache_[2][7];  // without and with the recording's dot
    QString toolTip_;
    bool toolTipAsMarkup_ = false;
    bool ownFolderAsThemePath_ = false;
    QString ownPictures_;       // the user's icon folder, when the pictures were put there
    int hostKindQuestion_ = 0;  // answers to an older question are dropped
    TrayDbusMenu* menu_ = nullptr;
    QDBusServiceWatcher* watcher_ = nullptr;
    std::unique_ptr<QTemporaryDir> pictures_;
    bool picturesTried_ = false;
    bool installed_ = false;
    QFileSystemWatcher* installWatch_ = nullptr;
    bool themed_ = false;  // pictures go by name
};

}  // namespace kelvari

Q_DECLARE_METATYPE(kelvari::SniPixmap)
Q_DECLARE_METATYPE(kelvari::SniToolTip)
