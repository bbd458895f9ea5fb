#pragma once
// A throwaway desktop for one test: an Xvfb display, a private session bus, the tray hosts the
// test asks for, and `kelvari --simulate` with its own settings folder and port log. Every
// process it starts is ended with it. The test itself runs offscreen and reaches the desktop
// through the bus, xdotool and screenshots.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/widgets/artwork.h"
#include "platform/settings/reg_file_store.h"

#ifndef KELVARI_PROGRAM
#error "KELVARI_PROGRAM names the kelvari executable under test"
#endif

namespace kelvari::desktop {

// A station preset written to the settings before the program starts.
struct Preset {
    int slot;
    std::string name;
    int32_t frequency;
};

// What every throwaway desktop has: a folder of its own (settings, runtime, data, the port
// log), a private session bus, the processes it started (ended with it), and the program.
class SessionBase {
  public:
    SessionBase() {
        QDir(dir_.path()).mkpath(QStringLiteral("config"));
        QDir(dir_.path()).mkpath(QStringLiteral("runtime"));
        QDir(dir_.path()).mkpath(QStringLiteral("data"));
        QFile::setPermissions(path(QStringLiteral("runtime")), QFileDevice::ReadOwner |
                                                                   QFileDevice::WriteOwner |
                                                                   QFileDevice::ExeOwner);
        // The program's system data folder: the system's hicolor index (which it extends for
        // the hosts), but not an installed package's pictures, so it writes its own as a run
        // from the build does, whether or not the package is installed on the machine.
        QDir(dir_.path()).mkpath(QStringLiteral("system-data/icons/hicolor"));
        QString systemData = qEnvironmentVariable("XDG_DATA_DIRS");
        if (systemData.isEmpty()) systemData = QStringLiteral("/usr/local/share:/usr/share");
        for (const QString& base : systemData.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            if (QFile::copy(base + QStringLiteral("/icons/hicolor/index.theme"),
                            path(QStringLiteral("system-data/icons/hicolor/index.theme"))))
                break;
    }

    virtual ~SessionBase() {
        if (bus_) QDBusConnection::disconnectFromBus(bus_->name());
        for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) end(it->get());
    }

    SessionBase(const SessionBase&) = delete;
    SessionBase& operator=(const SessionBase&) = delete;

    // Whether the display and the bus came up; what went wrong if not.
    bool ready() const { return bus_ && bus_->isConnected(); }
    QDBusConnection& bus() { return *bus_; }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString portLog() const { return path(QStringLiteral("port.log")); }

    // The environment of every program started in the desktop.
    virtual QProcessEnvironment environment() const = 0;
    // A variable for every program started from now on.
    void setEnvironment(const QString& name, const QString& value) {
        extraEnvironment_.insert(name, value);
    }

    // The settings the program starts with: the presets, the current one, no animation unless
    // asked (a still picture is what the screenshots compare), the radio left as it is on exit
    // unless asked to mute.
    void writeSettings(const std::vector<Preset>& presets, int current, bool animate = false,
                       bool muteOnExit = false) {
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toLocal8Bit());
        RegFileStore store(RegFileStore::defaultPath());
        auto key = store.openKey();
        for (const Preset& p : presets) {
            key->WriteString("N" + std::to_string(p.slot) + "Name", p.name);
            key->WriteInteger("N" + std::to_string(p.slot) + "Freq", p.frequency);
            key->WriteInteger("N" + std::to_string(p.slot) + "Stereo", 1);
        }
        key->WriteInteger("LastStantion", current);
        key->WriteInteger("LastFrequency", presets.empty() ? 91200000 : presets.front().frequency);
        key->WriteInteger("TuneOnStartup", 1);
        key->WriteInteger("FreqInNames", 0);
        key->WriteInteger("AnimTray", animate ? 1 : 0);
        if (muteOnExit) key->WriteInteger("MuteOnExit", 0);
        key->commit();
    }

    QProcess* startKelvari() {
        kelvari_ = launch(QStringLiteral(KELVARI_PROGRAM),
                          {QStringLiteral("--simulate"), QStringLiteral("--port-log"), portLog()});
        return kelvari_;
    }
    QProcess* kelvari() const { return kelvari_; }

    // The program's unique bus name, once it holds one.
    QString kelvariBusName() {
        if (!kelvari_) return {};
        QDBusMessage list = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
        list << QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(kelvari_->processId());
        const QDBusMessage reply = bus().call(list, QDBus::Block, 2000);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().at(0).toString()
                                                          : QString();
    }

    // The volume slider's position (0 to 15), as the players read it (MPRIS Volume); -1 when
    // it cannot be read.
    int volumePosition() {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.mpris.MediaPlayer2.kelvari"),
            QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("Volume");
        const QDBusMessage reply = bus().call(get, QDBus::Block, 2000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return -1;
        const double volume = reply.arguments().at(0).value<QDBusVariant>().variant().toDouble();
        return int(std::lround(volume * 15));
    }
    QVariant watcherProperty(const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierWatcher") << name;
        const QDBusMessage reply = bus().call(get, QDBus::Block, 2000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().at(0).value<QDBusVariant>().variant();
    }
    bool hostRegistered() {
        return watcherProperty(QStringLiteral("IsStatusNotifierHostRegistered")).toBool();
    }
    // The bus names the watcher has items from.
    QStringList registeredItems() {
        return watcherProperty(QStringLiteral("RegisteredStatusNotifierItems")).toStringList();
    }

    // A screenshot by `program`, given the file to write last.
    QImage takeScreenshot(const QString& program, QStringList args, const QString& name) {
        const QString file = path(name + QStringLiteral(".png"));
        run(program, args << file);
        QImage image(file);
        // Kept beside the build when asked, to be looked at.
        if (const QString keep = qEnvironmentVariable("KELVARI_SCREENSHOT_DIR"); !keep.isEmpty()) {
            QDir().mkpath(keep);
            image.save(keep + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
        return image.convertToFormat(QImage::Format_RGB32);
    }

    QString run(const QString& program, const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, args);
        if (!p.waitForFinished(15000)) errors_ += program + QStringLiteral(" did not finish; ");
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }

    // In the desktop, with its output dropped (or kept in `log`); the program's complaints go
    // to the test's.
    QProcess* launch(const QString& program, const QStringList& args, bool inDesktop = true,
                     const QString& log = {}) {
        auto p = std::make_unique<QProcess>();
        if (inDesktop) {
            QProcessEnvironment env = environment();
            if (program == QStringLiteral(KELVARI_PROGRAM) &&
                !extraEnvironment_.contains(QStringLiteral("XDG_DATA_DIRS")))
                env.insert(QStringLiteral("XDG_DATA_DIRS"), path(QStringLiteral("system-data")));
            p->setProcessEnvironment(env);
            // The hosts talk a lot; only the program's own complaints are worth reading.
            p->setStandardOutputFile(log.isEmpty() ? QProcess::nullDevice() : log);
            if (program != QStringLiteral(KELVARI_PROGRAM))
                p->setStandardErrorFile(log.isEmpty() ? QProcess::nullDevice() : log);
            else
                p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        }
        p->start(program, args);
        if (!p->waitForStarted(10000))
            errors_ += program + QStringLiteral(" did not start: ") + p->errorString() +
                       QStringLiteral("; ");
        processes_.push_back(std::move(p));
        return processes_.back().get();
    }

    // SIGTERM, then SIGKILL after a while.
    static void end(QProcess* p) {
        if (!p || p->state() == QProcess::NotRunning) return;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(2000);
        }
    }

  protected:
    // The bus: its address on stdout.
    void startBus() {
        QProcess* bus = launch(QStringLiteral("dbus-daemon"),
                               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")},
                               false);
        busAddress_ = readLine(bus, 10000);
        if (!busAddress_.isEmpty()) {
            bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
                busAddress_, QStringLiteral("desktop-%1").arg(++count())));
        }
    }
    // The variables every desktop sets, then the test's own.
    QProcessEnvironment commonEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        return env;
    }
    void addTestEnvironment(QProcessEnvironment& env) const {
        for (auto it = extraEnvironment_.cbegin(); it != extraEnvironment_.cend(); ++it)
            env.insert(it.key(), it.value());
    }
    static QString readLine(QProcess* p, int ms) {
        QElapsedTimer t;
        t.start();
        while (!p->canReadLine() && t.elapsed() < ms && p->state() == QProcess::Running)
            p->waitForReadyRead(100);
        return QString::fromLocal8Bit(p->readLine()).trimmed();
    }

    QTemporaryDir dir_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    std::unique_ptr<QDBusConnection> bus_;
    QString busAddress_;
    QString errors_;
    QHash<QString, QString> extraEnvironment_;
    QProcess* kelvari_ = nullptr;

  private:
    static int& count() {
        static int n = 0;
        return n;
    }
};

class DesktopSession : public SessionBase {
  public:
    DesktopSession() {
        // The display: Xvfb picks a free number and tells it on the descriptor given.
        QProcess* xvfb =
            launch(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")},
                   false);
        display_ = QStringLiteral(":") + readLine(xvfb, 10000);
        if (display_.size() > 1) startBus();
    }

    QString problem() const {
        return QStringLiteral("display '%1', bus '%2': %3").arg(display_, busAddress_, errors_);
    }

    QProcessEnvironment environment() const override {
        QProcessEnvironment env = commonEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        addTestEnvironment(env);
        return env;
    }

    // The StatusNotifierItem watcher and the host that shows items, both from Debian.
    void startWatcher() { watcher_ = launch(QStringLiteral("status-notifier-watcher"), {}); }
    // Its bar is 30 pixels high across the top, or the bottom to keep clear of trayer.
    void startSniHost(bool atBottom = false) {
        host_ = launch(QStringLiteral("gtk-sni-tray-standalone"),
                       {atBottom ? QStringLiteral("--bottom") : QStringLiteral("--top"),
                        QStringLiteral("--end"), QStringLiteral("--size"), QStringLiteral("30"),
                        QStringLiteral("--color"), QStringLiteral("#404040")});
    }
    void stopWatcherAndHost() {
        end(host_);
        end(watcher_);
        host_ = watcher_ = nullptr;
    }
    // The XEmbed notification area, given half a second to come up before the program looks.
    void startTrayer() {
        launch(QStringLiteral("trayer"),
               {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--height"),
                QStringLiteral("24"), QStringLiteral("--SetDockType"), QStringLiteral("false"),
                QStringLiteral("--SetPartialStrut"), QStringLiteral("false"),
                QStringLiteral("--transparent"), QStringLiteral("false"), QStringLiteral("--tint"),
                QStringLiteral("0x808080")});
        QTest::qWait(500);
    }

    // A window manager (Debian's openbox); false if it did not come up. It drops what clients
    // ask while it starts, so it is waited for: it runs its startup command once it is through.
    bool startWindowManager() {
        const QString ready = path(QStringLiteral("window-manager-ready"));
        launch(QStringLiteral("openbox"),
               {QStringLiteral("--startup"), QStringLiteral("touch '%1'").arg(ready)});
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            if (QFile::exists(ready)) return true;
            QTest::qWait(50);
        }
        errors_ += QStringLiteral("openbox did not come up; ");
        return false;
    }

    QImage screenshot(const QString& name) {
        return takeScreenshot(QStringLiteral("/usr/bin/import"),
                              {QStringLiteral("-window"), QStringLiteral("root")}, name);
    }

    // xdotool on the display; its output.
    QString xdotool(const QStringList& args) { return run(QStringLiteral("xdotool"), args); }
    bool windowShown(const QString& title) {
        return !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')})
                    .trimmed()
                    .isEmpty();
    }

  private:
    QString display_;
    QProcess* watcher_ = nullptr;
    QProcess* host_ = nullptr;
};

// The box of pixels in `area` that differ from `background`.
inline QRect differingBox(const QImage& shot, const QRect& area, QRgb background) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((shot.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// Whether `box` of the screenshot shows tray picture `index`: its most used colour is there on
// a good part of the box, whatever size the host scaled it to.
inline bool showsTrayPicture(const QImage& shot, const QRect& box, int index) {
    const QImage picture = artwork::trayIconImage(index, 22).convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, int> uses;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 255) ++uses[picture.pixel(x, y)];
    QRgb main = 0;
    for (auto it = uses.begin(); it != uses.end(); ++it)
        if (it.value() > uses.value(main)) main = it.key();
    int near = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb c = shot.pixel(x, y);
            if (std::abs(qRed(c) - qRed(main)) + std::abs(qGreen(c) - qGreen(main)) +
                    std::abs(qBlue(c) - qBlue(main)) <
                60)
                ++near;
        }
    return near * 10 >= uses.value(main) * box.width() * box.height() / (22 * 22);
}

// How many pixels of the screenshot are within `tolerance` of `colour` (summed over channels).
inline int pixelsNear(const QImage& shot, QRgb colour, int tolerance) {
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, y);
            if (std::abs(qRed(c) - qRed(colour)) + std::abs(qGreen(c) - qGreen(colour)) +
                    std::abs(qBlue(c) - qBlue(colour)) <=
                tolerance)
                ++n;
        }
    return n;
}
// The top of the drawn menu's margin strip: only our own menu has this blue.
inline constexpr QRgb kDrawnMenuBlue = 0xFF0873A4;

// How many pixels of `area` differ between two screenshots.
inline int changedPixels(const QImage& a, const QImage& b, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) ++n;
    return n;
}

}  // namespace kelvari::desktop
