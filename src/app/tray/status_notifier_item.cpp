#include "app/tray/status_notifier_item.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <memory>

#include "app/tray/tray_dbus_menu.h"
#include "app/widgets/artwork.h"

namespace kelvari {

QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& pixmap) {
    arg.beginStructure();
    arg << pixmap.width << pixmap.height << pixmap.argb;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& pixmap) {
    arg.beginStructure();
    arg >> pixmap.width >> pixmap.height >> pixmap.argb;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& tip) {
    arg.beginStructure();
    arg << tip.iconName << tip.pixmaps << tip.title << tip.text;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& tip) {
    arg.beginStructure();
    arg >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    arg.endStructure();
    return arg;
}

void registerStatusNotifierTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<QList<SniPixmap>>();
        qDBusRegisterMetaType<SniToolTip>();
        return true;
    }();
    (void)registered;
}

QString trayPictureName(int index) { return QStringLiteral("kelvari-tray-%1").arg(index); }

namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr int kPictureSizes[] = {16, 22, 24, 32, 48, 64};
// The sizes sent as pixels when there is no picture folder.
constexpr int kPixmapSizes[] = {16, 22, 32};
constexpr int kMaxRefusals = 10;
constexpr int kRetryMs = 300;
constexpr int kThemeRescanMs = 6000;
constexpr int kInstallSettleMs = 1000;
// Longer than a tick of the animation timer (10 ms), short enough to look immediate.
constexpr int kIconSettleMs = 40;

class ItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<kelvari::SniPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(QList<kelvari::SniPixmap> OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(QList<kelvari::SniPixmap> AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(QString IconAccessibleDesc READ iconAccessibleDesc)
    Q_PROPERTY(QString AttentionAccessibleDesc READ iconAccessibleDesc)
    Q_PROPERTY(kelvari::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

  public:
    explicit ItemAdaptor(StatusNotifierItem* item) : QDBusAbstractAdaptor(item), item_(item) {
        setAutoRelaySignals(true);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("kelvari"); }
    QString title() const { return QStringLiteral("Kelvari"); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconThemePath() const { return item_->iconThemePath(); }
    QString iconName() const { return item_->iconName(); }
    // For screen readers; GNOME's AppIndicator reads it on every new picture. There is no
    // attention picture: the same words serve.
    QString iconAccessibleDesc() const { return item_->iconDescription(); }
    QList<SniPixmap> iconPixmap() const { return item_->iconPixmaps(); }
    QString empty() const { return {}; }
    QList<SniPixmap> noPixmaps() const { return {}; }
    SniToolTip toolTip() const { return item_->toolTip(); }
    // A left click is the item's own (the mute toggle), not the menu.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const {
        return QDBusObjectPath(item_->hasMenu() ? QString::fromLatin1(TrayDbusMenu::kPath)
                                                : QStringLiteral("/NO_DBUSMENU"));
    }

  public slots:
    // Answered first: what they start may open a window or end the program.
    void Activate(int, int) { QTimer::singleShot(0, item_, &StatusNotifierItem::activated); }
    void ContextMenu(int x, int y) {
        QTimer::singleShot(0, item_,
                           [item = item_, x, y] { emit item->contextMenuRequested(QPoint(x, y)); });
    }
    void SecondaryActivate(int, int) {
        QTimer::singleShot(0, item_, &StatusNotifierItem::secondaryActivated);
    }
    // Only the vertical wheel is the volume's.
    void Scroll(int delta, const QString& orientation) {
        if (orientation.compare(QLatin1String("vertical"), Qt::CaseInsensitive) != 0) return;
        QTimer::singleShot(0, item_, [item = item_, delta] { emit item->scrolled(delta); });
    }

  signals:
    void NewIcon();
    void NewToolTip();
    void NewTitle();
    void NewStatus(const QString& status);

  private:
    StatusNotifierItem* item_;
};

}  // namespace

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    registerStatusNotifierTypes();
    new ItemAdaptor(this);
    iconSettle_.setSingleShot(true);
    iconSettle_.setInterval(kIconSettleMs);
    connect(&iconSettle_, &QTimer::timeout, this, &StatusNotifierItem::announceIcon);
}

StatusNotifierItem::~StatusNotifierItem() { stop(); }

void StatusNotifierItem::setMenuItems(const QList<QAction*>& items) {
    delete menu_;
    menu_ = items.isEmpty() ? nullptr : new TrayDbusMenu(items, this);
    if (menu_ && started_) menu_->exportOn(bus_);
}

void StatusNotifierItem::setIconIndex(int index) {
    if (index < 0 || index >= artwork::kTrayIconCount) return;
    wanted_ = index;
    askToAnnounce();
}

void StatusNotifierItem::setRecording(bool recording) {
    wantedRecording_ = recording;
    askToAnnounce();
}

void StatusNotifierItem::askToAnnounce() {
    if (!registered_) {
        index_ = wanted_;
        recording_ = wantedRecording_;
        return;
    }
    // A host fetches the picture once per NewIcon and may draw the first answer it gets: the
    // changes of one state change (the unmute's mono picture, then the tick's stereo one a few
    // ms later) go out as one, the last.
    if (!iconSettle_.isActive()) iconSettle_.start();
}

void StatusNotifierItem::announceIcon() {
    if (wanted_ == index_ && wantedRecording_ == recording_) return;
    index_ = wanted_;
    recording_ = wantedRecording_;
    if (registered_) emit NewIcon();
}

void StatusNotifierItem::setToolTip(const QString& title) {
    if (title == toolTip_) return;
    toolTip_ = title;
    if (registered_) emit NewToolTip();
}

QString StatusNotifierItem::serviceName() const {
    return QStringLiteral("org.kde.StatusNotifierItem-%1-1")
        .arg(QCoreApplication::applicationPid());
}

QString StatusNotifierItem::iconName() const {
    // The recording's pictures are not in the icon theme: those go as pixels alone.
    return themed_ && !recording_ ? trayPictureName(index_) : QString();
}

QString StatusNotifierItem::iconDescription() const {
    // The same words through the animation: a screen reader need not hear every frame.
    return index_ == 1 ? QStringLiteral("Kelvari, muted") : QStringLiteral("Kelvari, playing");
}

QString StatusNotifierItem::iconThemePath() const {
    if (pictures_) return pictures_->path();
    // The user's own folder, for a host that found no theme there when it started.
    return ownFolderAsThemePath_ ? ownPictures_ : QString();
}

QList<SniPixmap> StatusNotifierItem::iconPixmaps() const {
    // With the name, the pixels: gtk-sni applies a NewIcon as two updates, the pixels first
    // with the old name, and with a name alone sometimes draws that old one last.
    QList<SniPixmap>& cached = pixmapCache_[recording_ ? 1 : 0][index_];
    if (cached.isEmpty()) cached = pixmapsFor(index_, recording_);
    return cached;
}

QList<SniPixmap> StatusNotifierItem::pixmapsFor(int index, bool recording) {
    QList<SniPixmap> pixmaps;
    for (int px : kPixmapSizes) {
        const QImage image =
            artwork::trayIconImage(index, px, recording).convertToFormat(QImage::Format_ARGB32);
        SniPixmap pixmap{image.width(), image.height(), QByteArray()};
        pixmap.argb.resize(qsizetype(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<quint32*>(pixmap.argb.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) *out++ = qToBigEndian<quint32>(line[x]);
        }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

SniToolTip StatusNotifierItem::toolTip() const {
    return {QString(), {}, toolTipAsMarkup_ ? escapedForMarkup(toolTip_) : toolTip_, QString()};
}

bool hostReadsToolTipAsMarkup(const QString& processName) {
    // The kernel keeps 15 characters of a process name.
    static const QString asTyped[] = {QStringLiteral("gtk-sni-tray-standalone")};
    for (const QString& name : asTyped)
        if (!processName.isEmpty() && name.startsWith(processName)) return false;
    return true;
}

QString escapedForMarkup(const QString& text) { return text.toHtmlEscaped(); }

bool hostReadsThemesOnlyAtStart(const QString& processName) {
    return processName == QStringLiteral("swaybar");
}

void StatusNotifierItem::hostsKnown(const QStringList& processNames) {
    bool markup = false, themePath = false;
    for (const QString& name : processNames) {
        // A host that cannot be told is taken to read markup.
        if (name.isEmpty() || hostReadsToolTipAsMarkup(name)) markup = true;
        if (hostReadsThemesOnlyAtStart(name)) themePath = true;
    }
    if (markup != toolTipAsMarkup_) {
        toolTipAsMarkup_ = markup;
        if (registered_ && !toolTip_.isEmpty()) emit NewToolTip();
    }
    if (themePath != ownFolderAsThemePath_) {
        ownFolderAsThemePath_ = themePath;
        if (registered_ && !ownPictures_.isEmpty()) emit NewIcon();
    }
}

void StatusNotifierItem::askHostKinds() {
    const int question = ++hostKindQuestion_;
    QDBusMessage list = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(list), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, question](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                const QDBusPendingReply<QStringList> names = *answer;
                if (question != hostKindQuestion_ || names.isError()) return;
                // Each host holds a name of this form while it shows items.
                QStringList hosts;
                for (const QString& name : names.value())
                    if (name.startsWith(QStringLiteral("org.kde.StatusNotifierHost-")) ||
                        name.startsWith(QStringLiteral("org.freedesktop.StatusNotifierHost-")))
                        hosts << name;
                if (hosts.isEmpty()) return;
                auto processNames = std::make_shared<QStringList>();
                auto left = std::make_shared<int>(int(hosts.size()));
                for (const QString& host : hosts) {
                    QDBusMessage pid = QDBusMessage::createMethodCall(
                        QStringLiteral("org.freedesktop.DBus"),
                        QStringLiteral("/org/freedesktop/DBus"),
                        QStringLiteral("org.freedesktop.DBus"),
                        QStringLiteral("GetConnectionUnixProcessID"));
                    pid << host;
                    auto* asked = new QDBusPendingCallWatcher(bus_.asyncCall(pid), this);
                    connect(asked, &QDBusPendingCallWatcher::finished, this,
                            [this, question, processNames, left](QDBusPendingCallWatcher* reply) {
                                reply->deleteLater();
                                const QDBusPendingReply<uint> id = *reply;
                                QString name;
                                if (!id.isError()) {
                                    QFile comm(QStringLiteral("/proc/%1/comm").arg(id.value()));
                                    if (comm.open(QIODevice::ReadOnly))
                                        name = QString::fromLocal8Bit(comm.readAll()).trimmed();
                                }
                                *processNames << name;
                                if (--*left == 0 && question == hostKindQuestion_)
                                    hostsKnown(*processNames);
                            });
                }
            });
}

namespace {

// Writes `image` as a PNG file unless the file already holds it: a host's theme need not look
// again for nothing. 1 when written, 0 when left, -1 when it cannot be written.
int putPicture(const QString& path, const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.readAll() == png) return 0;
    file.close();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(png) != png.size())
        return -1;
    return 1;
}

}  // namespace

int writeTrayPictures(const QString& root, bool withIndex, bool loose) {
    // A hicolor tree for hosts that look up a themed name at the size they draw. Its own index
    // only where it is a theme of its own: in a shared tree it would hide the system's.
    const QDir dir(root);
    QString directories;
    QString sections;
    int written = 0;
    const auto put = [&written](const QString& path, const QImage& image) {
        const int n = putPicture(path, image);
        if (n > 0) ++written;
        return n >= 0;
    };
    for (int px : kPictureSizes) {
        const QString sub = QStringLiteral("%1x%1/apps").arg(px);
        directories += (directories.isEmpty() ? QString() : QStringLiteral(",")) + sub;
        sections += QStringLiteral("\n[%1]\nSize=%2\nType=Fixed\n").arg(sub).arg(px);
        if (!dir.mkpath(QStringLiteral("hicolor/") + sub)) return -1;
        for (int i = 0; i < artwork::kTrayIconCount; ++i)
            if (!put(dir.filePath(QStringLiteral("hicolor/%1/%2.png").arg(sub, trayPictureName(i))),
                     artwork::trayIconImage(i, px)))
                return -1;
    }
    // Unthemed pictures in the folder itself, for hosts told of a folder of our own that look
    // there rather than in a theme.
    if (loose)
        for (int i = 0; i < artwork::kTrayIconCount; ++i)
            if (!put(dir.filePath(trayPictureName(i) + QStringLiteral(".png")),
                     artwork::trayIconImage(i, 22)))
                return -1;
    if (withIndex) {
        QFile index(dir.filePath(QStringLiteral("hicolor/index.theme")));
        if (!index.open(QIODevice::WriteOnly)) return -1;
        index.write(QStringLiteral("[Icon Theme]\nName=hicolor\nDirectories=%1\n%2")
                        .arg(directories, sections)
                        .toUtf8());
        if (!index.flush()) return -1;
    }
    return written;
}

QString sharedThemeIndex(const QString& base) {
    // Our folders, each with its section, into the [Icon Theme] group's Directories.
    QStringList lines = base.split(QLatin1Char('\n'));
    if (!base.contains(QStringLiteral("[Icon Theme]")))
        lines = {QStringLiteral("[Icon Theme]"), QStringLiteral("Name=Hicolor"),
                 QStringLiteral("Directories=")};
    qsizetype directoriesLine = -1;
    bool inTheme = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inTheme = line == QStringLiteral("[Icon Theme]");
        else if (inTheme && line.startsWith(QStringLiteral("Directories=")))
            directoriesLine = i;
    }
    if (directoriesLine < 0) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].trimmed() == QStringLiteral("[Icon Theme]")) {
                lines.insert(i + 1, QStringLiteral("Directories="));
                directoriesLine = i + 1;
                break;
            }
    }
    QStringList directories =
        lines[directoriesLine].trimmed().mid(12).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QString sections;
    for (int px : kPictureSizes) {
        const QString sub = QStringLiteral("%1x%1/apps").arg(px);
        if (!directories.contains(sub)) directories << sub;
        if (!lines.contains(QLatin1Char('[') + sub + QLatin1Char(']')))
            sections += QStringLiteral("\n[%1]\nSize=%2\nType=Fixed\n").arg(sub).arg(px);
    }
    lines[directoriesLine] = QStringLiteral("Directories=") + directories.join(QLatin1Char(','));
    QString text = lines.join(QLatin1Char('\n'));
    if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    return text + sections;
}

bool writeSharedThemeIndex(const QString& root, const QStringList& systemRoots) {
    QFile index(QDir(root).filePath(QStringLiteral("hicolor/index.theme")));
    QString base;
    bool there = false;
    if (index.open(QIODevice::ReadOnly)) {
        base = QString::fromUtf8(index.readAll());
        index.close();
        there = true;
    } else {
        for (const QString& system : systemRoots) {
            QFile found(QDir(system).filePath(QStringLiteral("hicolor/index.theme")));
            if (found.open(QIODevice::ReadOnly)) {
                base = QString::fromUtf8(found.readAll());
                break;
            }
        }
    }
    const QString text = sharedThemeIndex(base);
    // Left alone when it already lists ours: hosts watch the folder.
    if (there && text == base) return true;
    return index.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           index.write(text.toUtf8()) >= 0 && index.flush();
}

namespace {

// The icon folders of the desktop's data folders other than the user's own.
QStringList systemIconRoots() {
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QStringList roots;
    for (const QString& base :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (base != own) roots << base + QStringLiteral("/icons");
    return roots;
}

}  // namespace

bool trayPicturesInstalled() {
    // Where the package puts them; the user's own folder is kept up to date by the program.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    for (int i = 0; i < artwork::kTrayIconCount; ++i) {
        const QString relative =
            QStringLiteral("icons/hicolor/22x22/apps/%1.png").arg(trayPictureName(i));
        bool found = false;
        for (const QString& base :
             QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            if (base != own && QFile::exists(base + QLatin1Char('/') + relative)) found = true;
        if (!found) return false;
    }
    return true;
}

void StatusNotifierItem::watchInstalledPictures() {
    if (installWatch_) return;
    // The package's picture folders, and their parents where they are not there yet: a
    // package installed or removed while the program runs changes one of them.
    installWatch_ = new QFileSystemWatcher(this);
    for (const QString& root : systemIconRoots())
        for (const QString& folder : {root + QStringLiteral("/hicolor/22x22/apps"),
                                      root + QStringLiteral("/hicolor"), root})
            if (QFileInfo(folder).isDir()) {
                installWatch_->addPath(folder);
                break;
            }
    connect(installWatch_, &QFileSystemWatcher::directoryChanged, this, [this] {
        // A package manager changes a folder many times: decided once it is through.
        QTimer::singleShot(kInstallSettleMs, this, [this] {
            if (trayPicturesInstalled() == installed_) return;
            picturesTried_ = false;
            preparePictures();
            if (registered_) emit NewIcon();
        });
    });
}

bool StatusNotifierItem::preparePictures() {
    if (picturesTried_) return themed_;
    picturesTried_ = true;
    watchInstalledPictures();
    // Installed in the icon theme: the host finds them by name in the theme it has loaded.
    installed_ = trayPicturesInstalled();
    ownPictures_.clear();
    if (installed_) {
        themed_ = true;
        return true;
    }
    // Not installed (a run from the build, or the package removed meanwhile): put them in the
    // user's own icon folder, which the desktop's theme also reads, with an index there
    // (swaybar looks only in folders with one) that lists the system's folders too (GTK takes
    // the first index it finds for the whole theme). A folder the host is told of instead
    // (IconThemePath) costs gtk-sni a new theme for each picture, about half a core while
    // the icon animates.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!own.isEmpty()) {
        const QString root = own + QStringLiteral("/icons");
        const int written = writeTrayPictures(root, false);
        if (written >= 0 && writeSharedThemeIndex(root, systemIconRoots())) {
            ownPictures_ = root;
            themed_ = true;
            // A host's theme notices new files a few seconds later: ask it to look once more.
            if (written > 0)
                QTimer::singleShot(kThemeRescanMs, this, [this] {
                    if (registered_) emit NewIcon();
                });
            return true;
        }
    }
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/kelvari-tray-XXXXXX"));
    if (!dir->isValid() || writeTrayPictures(dir->path(), true, true) < 0) return false;
    pictures_ = std::move(dir);
    themed_ = true;
    return true;
}

void StatusNotifierItem::start() {
    if (started_) return;
    started_ = true;
    if (!bus_.isConnected()) return;
    bus_.registerObject(QString::fromLatin1(kItemPath), this, QDBusConnection::ExportAdaptors);
    if (menu_) menu_->exportOn(bus_);
    bus_.registerService(serviceName());

    const QString watcherService = QString::fromLatin1(kWatcherService);
    watcher_ = new QDBusServiceWatcher(watcherService, bus_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                watcherOwnerChanged(newOwner);
            });
    bus_.connect(watcherService, QString::fromLatin1(kWatcherPath), watcherService,
                 QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
    bus_.connect(watcherService, QString::fromLatin1(kWatcherPath), watcherService,
                 QStringLiteral("StatusNotifierHostUnregistered"), this, SLOT(hostUnregistered()));
    if (bus_.interface() && bus_.interface()->isServiceRegistered(watcherService)) askWatcher();
}

void StatusNotifierItem::stop() {
    if (!started_) return;
    started_ = false;
    ++generation_;
    registered_ = false;
    if (bus_.isConnected()) {
        const QString watcherService = QString::fromLatin1(kWatcherService);
        bus_.disconnect(watcherService, QString::fromLatin1(kWatcherPath), watcherService,
                        QStringLiteral("StatusNotifierHostRegistered"), this,
                        SLOT(hostRegistered()));
        bus_.disconnect(watcherService, QString::fromLatin1(kWatcherPath), watcherService,
                        QStringLiteral("StatusNotifierHostUnregistered"), this,
                        SLOT(hostUnregistered()));
        // Giving up the name takes the item off every host.
        bus_.unregisterService(serviceName());
        bus_.unregisterObject(QString::fromLatin1(kItemPath));
        if (menu_) menu_->unexport();
    }
    delete watcher_;
    watcher_ = nullptr;
    setState(HostState::NoWatcher);
}

void StatusNotifierItem::setState(HostState state) {
    if (state == state_) return;
    state_ = state;
    emit hostStateChanged();
}

void StatusNotifierItem::watcherOwnerChanged(const QString& newOwner) {
    if (!started_) return;
    registered_ = false;
    refusals_ = 0;
    ++generation_;
    // A new watcher (a later one, or one replacing another) knows nothing of us.
    if (newOwner.isEmpty())
        setState(HostState::NoWatcher);
    else
        askWatcher();
}

void StatusNotifierItem::askWatcher() {
    // Only a bus host needs the pictures by name: nothing is written on an XEmbed desktop.
    preparePictures();
    const int generation = ++generation_;
    setState(HostState::Asking);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
        QString::fromLatin1(kWatcherService), QStringLiteral("RegisterStatusNotifierItem"));
    // By the connection's own name: a host given the well-known one asks the bus who owns it
    // before every property it reads, three times the traffic of a frame.
    call << bus_.baseService();
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                if (generation != generation_ || !started_) return;
                if (answer->isError()) {
                    // A watcher that has just taken its name may not serve it yet: ask again
                    // a few times before taking it as absent.
                    if (++refusals_ <= kMaxRefusals) {
                        QTimer::singleShot(kRetryMs, this, [this, generation] {
                            if (generation == generation_ && started_) askWatcher();
                        });
                        return;
                    }
                    qWarning("kelvari: the tray watcher refused the icon: %s",
                             qPrintable(answer->error().name()));
                    setState(HostState::NoWatcher);
                    return;
                }
                refusals_ = 0;
                registered_ = true;
                askForHost();
            });
}

void StatusNotifierItem::askForHost() {
    const int generation = generation_;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QString::fromLatin1(kWatcherService)
         << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                if (generation != generation_ || !started_ || !registered_) return;
                const QDBusPendingReply<QDBusVariant> reply = *answer;
                // A watcher that cannot say is taken to come with its host.
                const bool hosted = reply.isError() || reply.value().variant().toBool();
                setState(hosted ? HostState::Hosted : HostState::NoHost);
                if (hosted) askHostKinds();
            });
}

void StatusNotifierItem::hostRegistered() {
    if (!started_ || !registered_) return;
    setState(HostState::Hosted);
    askHostKinds();
}

void StatusNotifierItem::hostUnregistered() {
    if (started_ && registered_) askForHost();
}

}  // namespace kelvari

#include "status_notifier_item.moc"
