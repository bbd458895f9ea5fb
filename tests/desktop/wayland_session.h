#pragma once
// A throwaway Wayland desktop for one test: Debian's sway on its headless output, run as an
// unprivileged user (it refuses root) with a runtime folder of its own, a bar that shows tray
// items (waybar, or sway's own swaybar), a private session bus, a virtual pointer for input
// (the headless output has no input device) and grim for screenshots. Everything else runs
// as the test does and reaches sway's socket by its full path.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "desktop_session.h"

#ifndef KELVARI_VIRTUAL_POINTER
#error "KELVARI_VIRTUAL_POINTER names the test's virtual pointer client"
#endif

namespace kelvari::desktop {

enum class Bar { Waybar, Swaybar };

class WaylandSession : public SessionBase {
  public:
    static constexpr QRgb kDesktopColour = 0xFF3A6EA5;
    static constexpr QRgb kBarColour = 0xFF404040;
    static constexpr int kBarHeight = 30;
    static constexpr QSize kOutputSize{800, 600};  // in logical pixels

    // `scale`: the output's scale; screenshots have scale times the pixels.
    explicit WaylandSession(Bar bar, int scale = 1) : bar_(bar), scale_(scale) {
        const passwd* user = ::getpwnam("nobody");
        if (!user) {
            errors_ += QStringLiteral("no user 'nobody' to run sway as; ");
            return;
        }
        // sway's user reaches its config and folder through ours.
        QFile::setPermissions(dir_.path(), QFile::permissions(dir_.path()) | QFileDevice::ExeOther |
                                               QFileDevice::ReadOther);
        const QString runtime = path(QStringLiteral("sway-runtime"));
        QDir().mkpath(runtime);
        if (::chown(runtime.toLocal8Bit().constData(), user->pw_uid, user->pw_gid) != 0)
            errors_ += QStringLiteral("cannot give sway its runtime folder; ");
        QFile::setPermissions(
            runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeFile(QStringLiteral("sway.conf"), swayConfig());

        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        env.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QStringLiteral("1"));
        auto sway = std::make_unique<QProcess>();
        sway->setProcessEnvironment(env);
        sway->setStandardOutputFile(path(QStringLiteral("sway.log")));
        sway->setStandardErrorFile(path(QStringLiteral("sway.log")));
        sway->start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=%1").arg(user->pw_uid),
                     QStringLiteral("--regid=%1").arg(user->pw_gid),
                     QStringLiteral("--clear-groups"), QStringLiteral("--"), QStringLiteral("sway"),
                     QStringLiteral("-c"), path(QStringLiteral("sway.conf"))});
        sway_ = sway.get();
        processes_.push_back(std::move(sway));
        sway_->waitForStarted(10000);
        // Up once both its sockets are there.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000 && sway_->state() == QProcess::Running) {
            const QStringList ipc =
                QDir(runtime).entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
            if (QFile::exists(runtime + QStringLiteral("/wayland-1")) && !ipc.isEmpty()) {
                display_ = runtime + QStringLiteral("/wayland-1");
                swaySocket_ = runtime + QLatin1Char('/') + ipc.first();
                break;
            }
            QTest::qWait(50);
        }
        if (display_.isEmpty()) {
            errors_ += QStringLiteral("sway did not come up (%1, status %2): ")
                           .arg(sway_->errorString())
                           .arg(sway_->exitCode()) +
                       log(QStringLiteral("sway.log"));
            return;
        }
        startBus();
    }

    ~WaylandSession() override {
        if (pointer_) pointer_->closeWriteChannel();
    }

    bool ready() const { return !display_.isEmpty() && SessionBase::ready(); }
    QString problem() const {
        return QStringLiteral("sway '%1', bus '%2': %3").arg(display_, busAddress_, errors_);
    }
    Bar bar() const { return bar_; }
    int scale() const { return scale_; }
    QProcess* compositor() const { return sway_; }

    QProcessEnvironment environment() const override {
        QProcessEnvironment env = commonEnvironment();
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), display_);
        env.insert(QStringLiteral("SWAYSOCK"), swaySocket_);
        if (xDisplay_.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
            env.remove(QStringLiteral("DISPLAY"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), xDisplay_);
        }
        addTestEnvironment(env);
        return env;
    }

    // The programs started from now on are X11 clients of sway's Xwayland, which lets this
    // test's user in; false if it did not come up.
    bool useXwayland() {
        const QString file = path(QStringLiteral("sway-runtime/x-display"));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000 && !QFile::exists(file)) QTest::qWait(50);
        QFile display(file);
        if (display.open(QIODevice::ReadOnly))
            xDisplay_ = QString::fromLocal8Bit(display.readAll()).trimmed();
        if (xDisplay_.isEmpty()) errors_ += QStringLiteral("Xwayland did not come up; ");
        return !xDisplay_.isEmpty();
    }

    // The bar across the top, kBarHeight high in the bar's colour, with the tray at its right
    // end; it brings its own tray watcher. True once the watcher is on the bus.
    bool startBar() {
        if (bar_ == Bar::Waybar) {
            writeFile(QStringLiteral("waybar.json"),
                      QStringLiteral("{\"layer\": \"top\", \"position\": \"top\", \"height\": %1, "
                                     "\"modules-right\": [\"tray\"], "
                                     "\"tray\": {\"icon-size\": 22, \"spacing\": 4}}")
                          .arg(kBarHeight));
            writeFile(QStringLiteral("waybar.css"),
                      QStringLiteral("* { font-family: sans-serif; font-size: 12px; }\n"
                                     "window#waybar { background: #404040; }\n"));
            launch(QStringLiteral("waybar"),
                   {QStringLiteral("-c"), path(QStringLiteral("waybar.json")), QStringLiteral("-s"),
                    path(QStringLiteral("waybar.css"))},
                   true, path(QStringLiteral("bar.log")));
        } else {
            // The bar sway would start runs as sway's user, off our bus: ours is started here.
            launch(QStringLiteral("swaybar"),
                   {QStringLiteral("-s"), swaySocket_, QStringLiteral("-b"), QStringLiteral("top")},
                   true, path(QStringLiteral("bar.log")));
        }
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            if (bus().interface()->isServiceRegistered(
                    QStringLiteral("org.kde.StatusNotifierWatcher")))
                return true;
            QTest::qWait(100);
        }
        errors_ += QStringLiteral("the bar's tray watcher did not come up: ") +
                   log(QStringLiteral("bar.log"));
        return false;
    }
    QString barLog() const { return log(QStringLiteral("bar.log")); }

    QImage screenshot(const QString& name) {
        return takeScreenshot(QStringLiteral("grim"), {}, name);
    }

    // sway's answer to `swaymsg ARGS`.
    QString swaymsg(const QStringList& args) {
        return run(QStringLiteral("swaymsg"),
                   QStringList{QStringLiteral("-s"), swaySocket_} + args);
    }
    // The windows sway shows, by title: their places in logical pixels.
    QList<QPair<QString, QRect>> windows() {
        QList<QPair<QString, QRect>> found;
        const QJsonDocument tree = QJsonDocument::fromJson(
            swaymsg({QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")})
                .toUtf8());
        collectWindows(tree.object(), found);
        return found;
    }
    QRect windowRect(const QString& title) {
        for (const auto& w : windows())
            if (w.first == title) return w.second;
        return {};
    }

    // The virtual pointer: "move X Y" (logical pixels), "press N", "release N", "click N".
    bool pointer(const QString& command) {
        if (!pointer_) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(environment());
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QStringLiteral(KELVARI_VIRTUAL_POINTER),
                     {QString::number(kOutputSize.width()), QString::number(kOutputSize.height())});
            pointer_ = p.get();
            processes_.push_back(std::move(p));
            pointer_->waitForStarted(5000);
            if (readLine(pointer_, 5000) != QStringLiteral("ready")) {
                errors_ += QStringLiteral("the virtual pointer did not come up; ");
                return false;
            }
        }
        pointer_->write((command + QLatin1Char('\n')).toUtf8());
        return readLine(pointer_, 5000) == QStringLiteral("ok");
    }
    bool moveTo(QPoint p) { return pointer(QStringLiteral("move %1 %2").arg(p.x()).arg(p.y())); }
    bool clickAt(QPoint p, int button = 1) {
        return moveTo(p) && pointer(QStringLiteral("click %1").arg(button));
    }

    // The box around the tray items on the bar's right half (swaybar shows the workspaces on
    // the left), in screenshot pixels.
    QRect trayBox(const QImage& shot) const {
        return differingBox(shot, QRect(shot.width() / 2, 0, shot.width() / 2, kBarHeight * scale_),
                            kBarColour);
    }

  private:
    QString swayConfig() const {
        QString config = QStringLiteral(
                             "output HEADLESS-1 resolution %1x%2 scale %3 background #3a6ea5 "
                             "solid_color\n"
                             "default_border none\n"
                             "focus_follows_mouse no\n"
                             // Xwayland admits only sway's user: this test's too, then says
                             // which display it is.
                             "exec sh -c 'xhost +si:localuser:%4 >/dev/null && "
                             "echo $DISPLAY >%5/x-display'\n")
                             .arg(kOutputSize.width() * scale_)
                             .arg(kOutputSize.height() * scale_)
                             .arg(scale_)
                             .arg(QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name))
                             .arg(path(QStringLiteral("sway-runtime")));
        // swaybar's place and looks; sway's own start of it does nothing.
        if (bar_ == Bar::Swaybar)
            config += QStringLiteral(
                          "bar {\n  id top\n  swaybar_command true\n  position top\n"
                          "  height %1\n  tray_output *\n  tray_padding 4\n"
                          "  colors {\n    background #404040\n  }\n}\n")
                          .arg(kBarHeight);
        return config;
    }
    void writeFile(const QString& name, const QString& text) {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            errors_ += QStringLiteral("cannot write ") + name + QStringLiteral("; ");
        file.setPermissions(file.permissions() | QFileDevice::ReadOther);
    }
    QString log(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }
    static void collectWindows(const QJsonObject& node, QList<QPair<QString, QRect>>& found) {
        if (node.value(QStringLiteral("pid")).toInt() > 0 &&
            node.value(QStringLiteral("visible")).toBool()) {
            const QJsonObject r = node.value(QStringLiteral("rect")).toObject();
            found.append(
                {node.value(QStringLiteral("name")).toString(),
                 QRect(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                       r.value(QStringLiteral("width")).toInt(),
                       r.value(QStringLiteral("height")).toInt())});
        }
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
                collectWindows(child.toObject(), found);
    }

    Bar bar_;
    int scale_;
    QProcess* sway_ = nullptr;
    QProcess* pointer_ = nullptr;
    QString display_;
    QString swaySocket_;
    QString xDisplay_;
};

}  // namespace kelvari::desktop
