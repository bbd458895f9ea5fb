// The program on a Wayland desktop: sway with waybar, and with its own swaybar, each test on
// its own compositor and session bus, checked by screenshots and through the bus.
#include <QDBusArgument>
#include <QtTest>
#include <csignal>

#include "app/widgets/artwork.h"
#include "platform/project_info.h"
#include "wayland_session.h"

using kelvari::desktop::Bar;
using kelvari::desktop::Preset;
using kelvari::desktop::WaylandSession;

Q_DECLARE_METATYPE(Bar)

class SwayDesktopTest : public QObject {
    Q_OBJECT
  private slots:
    void trayOnTheBar_data();
    void trayOnTheBar();
    void windowCornersShowTheDesktop_data();
    void windowCornersShowTheDesktop();
    void afterADragTheHintAndThePlaceHold();
    void lostCompositorTakesTheExitPath();
    void compositorLostWhileExitingEndsTheProgram();
};

namespace {

const char* const kOddName = "Jazz & Blues <b>";
const QString kTitle = QString::fromUtf8(kelvari::kWindowCaption);

// Whether the bar's watcher lists the item (some list it with its object path).
bool itemListed(WaylandSession& d, const QString& service) {
    if (service.isEmpty()) return false;
    for (const QString& item : d.registeredItems())
        if (item == service || item.startsWith(service + QLatin1Char('/'))) return true;
    return false;
}

QVariant itemProperty(WaylandSession& d, const QString& service, const char* name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QString::fromLatin1(name);
    const QDBusMessage reply = d.bus().call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

QString toolTipTitle(WaylandSession& d, const QString& service) {
    const QVariant tip = itemProperty(d, service, "ToolTip");
    if (!tip.canConvert<QDBusArgument>()) return {};
    const QDBusArgument arg = tip.value<QDBusArgument>();
    QString iconName, title, text;
    arg.beginStructure();
    arg >> iconName;
    arg.beginArray();
    while (!arg.atEnd()) {
        int w, h;
        QByteArray bytes;
        arg.beginStructure();
        arg >> w >> h >> bytes;
        arg.endStructure();
    }
    arg.endArray();
    arg >> title >> text;
    arg.endStructure();
    return title;
}

// A desktop with the bar up and the program's item on it, or null (the test has failed).
std::unique_ptr<WaylandSession> desktopWithItem(Bar bar, QString& service,
                                                bool showWindow = false) {
    auto d = std::make_unique<WaylandSession>(bar);
    if (!d->ready()) {
        QTest::qFail(qPrintable(d->problem()), __FILE__, __LINE__);
        return nullptr;
    }
    d->writeSettings({{1, kOddName, 91200000}, {2, "Rock", 95000000}}, 1, false, true);
    if (!d->startBar()) {
        QTest::qFail(qPrintable(d->problem()), __FILE__, __LINE__);
        return nullptr;
    }
    if (showWindow) d->setEnvironment(QStringLiteral("KELVARI_SHOW_WINDOW"), QStringLiteral("1"));
    d->startKelvari();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000 && !itemListed(*d, service = d->kelvariBusName())) QTest::qWait(100);
    if (!itemListed(*d, service)) {
        QTest::qFail(qPrintable(QStringLiteral("the item never reached the bar (%1 among %2); ")
                                    .arg(service, d->registeredItems().join(QLatin1Char(' '))) +
                                d->problem()),
                     __FILE__, __LINE__);
        return nullptr;
    }
    return d;
}

int cardWrites(const QString& portLog) {
    QFile log(portLog);
    if (!log.open(QIODevice::ReadOnly)) return -1;
    return int(log.readAll().count("\nout "));
}

// The screenshot once `ok` holds for it, within `ms`.
template <typename Check>
QImage shotWhen(WaylandSession& d, const QString& name, Check ok, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    QImage shot;
    do {
        shot = d.screenshot(name);
        if (!shot.isNull() && ok(shot)) return shot;
        QTest::qWait(250);
    } while (t.elapsed() < ms);
    return shot;
}

}  // namespace

void SwayDesktopTest::trayOnTheBar_data() {
    QTest::addColumn<Bar>("bar");
    QTest::addRow("waybar") << Bar::Waybar;
    QTest::addRow("swaybar") << Bar::Swaybar;
}

// The icon on each bar, a click, the tooltip with '&' and '<', and the menu each bar shows:
// waybar draws the exported one, swaybar (1.7) cannot, so ours pops up at the icon.
void SwayDesktopTest::trayOnTheBar() {
    QFETCH(Bar, bar);
    QString service;
    auto d = desktopWithItem(bar, service);
    QVERIFY(d);

    // The playing picture, found by the bar in the pictures the program put in the user's
    // icon folder (swaybar looks only in folders with an index.theme).
    QRect icon;
    QImage shot = shotWhen(*d, QStringLiteral("icon"), [&](const QImage& s) {
        icon = d->trayBox(s);
        return icon.width() >= 10 && kelvari::desktop::showsTrayPicture(s, icon, 0);
    });
    QVERIFY2(icon.width() >= 10 && kelvari::desktop::showsTrayPicture(shot, icon, 0),
             qPrintable(QStringLiteral("no playing picture on the bar at %1,%2 %3x%4; ")
                            .arg(icon.x())
                            .arg(icon.y())
                            .arg(icon.width())
                            .arg(icon.height()) +
                        d->barLog().right(400)));
    const QPoint iconCentre = icon.center() / d->scale();

    // The tooltip goes as markup that shows the name as typed; waybar parses it without a
    // complaint and shows it (swaybar shows no tooltips).
    QTRY_COMPARE_WITH_TIMEOUT(toolTipTitle(*d, service), QString("Jazz &amp; Blues &lt;b&gt;"),
                              5000);
    if (bar == Bar::Waybar) {
        const QImage before = d->screenshot(QStringLiteral("before-tooltip"));
        QVERIFY2(d->moveTo(iconCentre + QPoint(-40, 200)), qPrintable(d->problem()));
        QVERIFY2(d->moveTo(iconCentre), qPrintable(d->problem()));
        const QRect below(0, WaylandSession::kBarHeight + 2, before.width(), 60);
        const QImage tip = shotWhen(*d, QStringLiteral("tooltip"), [&](const QImage& s) {
            return kelvari::desktop::changedPixels(before, s, below) > 200;
        });
        QVERIFY2(kelvari::desktop::changedPixels(before, tip, below) > 200, "no tooltip shown");
        QVERIFY2(!d->barLog().contains(QStringLiteral("markup")),
                 qPrintable(d->barLog().right(400)));
    }

    // A left click mutes: the card is written, the muted picture shows.
    const int writes = cardWrites(d->portLog());
    QVERIFY2(d->clickAt(iconCentre), qPrintable(d->problem()));
    QTRY_COMPARE_WITH_TIMEOUT(itemProperty(*d, service, "IconName").toString(),
                              QString("kelvari-tray-1"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(cardWrites(d->portLog()) > writes, 5000);
    const QImage muted = shotWhen(*d, QStringLiteral("muted"), [&](const QImage& s) {
        return kelvari::desktop::showsTrayPicture(s, icon, 1);
    });
    QVERIFY(kelvari::desktop::showsTrayPicture(muted, icon, 1));

    // The right button: a menu next to the icon, never a window of its own.
    const auto windowsBefore = d->windows();
    QVERIFY2(d->moveTo(iconCentre + QPoint(-1, 0)), qPrintable(d->problem()));
    QVERIFY2(d->pointer(QStringLiteral("click 3")), qPrintable(d->problem()));
    const QRect below(0, WaylandSession::kBarHeight * d->scale(), muted.width(),
                      muted.height() - WaylandSession::kBarHeight * d->scale());
    const QImage menu = shotWhen(*d, QStringLiteral("menu"), [&](const QImage& s) {
        return kelvari::desktop::changedPixels(muted, s, below) > 2000;
    });
    const QRect menuBox =
        kelvari::desktop::differingBox(menu, below, WaylandSession::kDesktopColour);
    QVERIFY2(menuBox.width() > 60 && menuBox.height() > 80,
             qPrintable(QStringLiteral("no menu below the bar: %1x%2")
                            .arg(menuBox.width())
                            .arg(menuBox.height())));
    const int drawnBlue = kelvari::desktop::pixelsNear(menu, kelvari::desktop::kDrawnMenuBlue, 12);
    if (bar == Bar::Waybar) {
        // waybar's own menu from the exported items.
        QCOMPARE(drawnBlue, 0);
    } else {
        QVERIFY2(drawnBlue > 20, "not our drawn menu");
        // At the icon: its top just under the bar, reaching to where the click was.
        const QRect logical(menuBox.topLeft() / d->scale(), menuBox.size() / d->scale());
        QVERIFY2(logical.top() <= WaylandSession::kBarHeight + 8 &&
                     logical.left() <= iconCentre.x() && logical.right() >= iconCentre.x() - 40,
                 qPrintable(QStringLiteral("menu at %1,%2 %3x%4, the icon at %5,%6")
                                .arg(logical.x())
                                .arg(logical.y())
                                .arg(logical.width())
                                .arg(logical.height())
                                .arg(iconCentre.x())
                                .arg(iconCentre.y())));
    }
    // Nothing tiled over the screen: whatever came is menu-sized (Qt makes the
    // menu a popup only from a window that had a button pressed on it, else sway floats it
    // without a frame), and a click elsewhere closes the menu.
    for (const auto& w : d->windows())
        QVERIFY2(windowsBefore.contains(w) ||
                     (w.second.width() < WaylandSession::kOutputSize.width() / 3 &&
                      w.second.height() < WaylandSession::kOutputSize.height() / 2),
                 qPrintable(QStringLiteral("a window '%1' of %2x%3")
                                .arg(w.first)
                                .arg(w.second.width())
                                .arg(w.second.height())));
    QVERIFY2(d->clickAt(QPoint(100, 400)), qPrintable(d->problem()));
    const QImage closed = shotWhen(*d, QStringLiteral("menu-closed"), [&](const QImage& s) {
        return kelvari::desktop::pixelsNear(s, kelvari::desktop::kDrawnMenuBlue, 12) == 0 &&
               kelvari::desktop::changedPixels(muted, s, menuBox) < 200;
    });
    QVERIFY2(kelvari::desktop::changedPixels(muted, closed, menuBox) < 200, "the menu stayed");
}

void SwayDesktopTest::windowCornersShowTheDesktop_data() {
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("xwayland");
    QTest::addRow("scale 1") << 1 << false;
    QTest::addRow("scale 2") << 2 << false;
    QTest::addRow("Xwayland") << 1 << true;
}

// The window drawn cut to its outline: outside it the desktop, inside the body; on Wayland at
// either scale, and as an X11 window on sway's Xwayland.
void SwayDesktopTest::windowCornersShowTheDesktop() {
    QFETCH(int, scale);
    QFETCH(bool, xwayland);
    WaylandSession d(Bar::Waybar, scale);
    QVERIFY2(d.ready(), qPrintable(d.problem()));
    if (xwayland) QVERIFY2(d.useXwayland(), qPrintable(d.problem()));
    d.writeSettings({{1, "Rock", 95000000}}, 1);
    d.setEnvironment(QStringLiteral("KELVARI_SHOW_WINDOW"), QStringLiteral("1"));
    d.startKelvari();
    QTRY_VERIFY_WITH_TIMEOUT(!d.windowRect(kTitle).isEmpty(), 15000);
    const QRect window = d.windowRect(kTitle);
    QCOMPARE(window.size(), kelvari::artwork::kBackgroundSize);
    QCOMPARE(d.swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")})
                 .contains(QStringLiteral("\"shell\": \"xwayland\"")),
             xwayland);
    const QRegion outline = kelvari::artwork::backgroundRegion();
    const QImage shot = shotWhen(d, QStringLiteral("window"), [&](const QImage& s) {
        return (s.pixel((window.topLeft() + QPoint(20, 250)) * scale) & 0xFFFFFF) ==
               (kelvari::artwork::kBodyGrey & 0xFFFFFF);
    });
    // Every pixel of the window's box outside the outline is the desktop's.
    int outside = 0, wrong = 0;
    QPoint firstWrong;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x) {
            if (outline.contains(QPoint(x, y))) continue;
            ++outside;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    const QPoint p = (window.topLeft() + QPoint(x, y)) * scale + QPoint(dx, dy);
                    if ((shot.pixel(p) & 0xFFFFFF) != (WaylandSession::kDesktopColour & 0xFFFFFF)) {
                        if (!wrong++) firstWrong = QPoint(x, y);
                    }
                }
        }
    QVERIFY(outside > 1000);
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 pixels outside the outline not the "
                                                   "desktop's, the first at %2,%3")
                                        .arg(wrong)
                                        .arg(firstWrong.x())
                                        .arg(firstWrong.y())));
    QCOMPARE(shot.pixel((window.topLeft() + QPoint(20, 250)) * scale) & 0xFFFFFF,
             kelvari::artwork::kBodyGrey & 0xFFFFFF);
}

// The compositor keeps a drag's button release: the window's hint must show at once after it
// all the same, as under X11; and the window stays where it was dragged over a hide and show.
void SwayDesktopTest::afterADragTheHintAndThePlaceHold() {
    WaylandSession d(Bar::Waybar);
    QVERIFY2(d.ready(), qPrintable(d.problem()));
    d.writeSettings({{1, "Rock", 95000000}}, 1);
    d.setEnvironment(QStringLiteral("KELVARI_SHOW_WINDOW"), QStringLiteral("1"));
    d.startKelvari();
    QTRY_VERIFY_WITH_TIMEOUT(!d.windowRect(kTitle).isEmpty(), 15000);
    const QRect start = d.windowRect(kTitle);
    QTest::qWait(500);

    // Pressed on the body, dragged, let go. sway moves the window only while the button is
    // still held when the program's request to move arrives: a hand's pace, not a script's.
    // On a loaded machine the request can come later than any fixed pause, so a drag that
    // moved nothing at all is made again with a longer hold; a drag that moved the window
    // anywhere else than under the pointer fails at once.
    const QPoint grab = start.topLeft() + QPoint(20, 250);
    const QPoint target = start.topLeft() + QPoint(60, -48);
    for (const int holdMs : {400, 1500, 4000}) {
        QVERIFY2(d.moveTo(grab), qPrintable(d.problem()));
        QVERIFY2(d.pointer(QStringLiteral("press 1")), qPrintable(d.problem()));
        QTest::qWait(holdMs);
        for (int step = 1; step <= 6; ++step) {
            QTest::qWait(40);
            QVERIFY2(d.moveTo(grab + QPoint(10 * step, -8 * step)), qPrintable(d.problem()));
        }
        QVERIFY2(d.pointer(QStringLiteral("release 1")), qPrintable(d.problem()));
        QTest::qWait(300);
        QTRY_VERIFY_WITH_TIMEOUT(d.windowRect(kTitle).topLeft() == target ||
                                     d.windowRect(kTitle).topLeft() == start.topLeft(),
                                 5000);
        if (d.windowRect(kTitle).topLeft() == target) break;
    }
    QCOMPARE(d.windowRect(kTitle).topLeft(), target);
    const QRect moved = d.windowRect(kTitle);

    // Then resting on the close picture: its hint appears below the pointer (the pointer is
    // drawn in the screenshots too, so the box starts under it, and the first shot is taken
    // with it in place, before the hint's delay).
    const QPoint close = moved.topLeft() + QPoint(333 + 7, 109 + 7);
    QVERIFY2(d.moveTo(close + QPoint(-30, 40)), qPrintable(d.problem()));
    QVERIFY2(d.moveTo(close), qPrintable(d.problem()));
    const QImage before = d.screenshot(QStringLiteral("before-hint"));
    const QRect below(close + QPoint(-40, 24), QSize(140, 30));
    const QImage hint = shotWhen(
        d, QStringLiteral("hint"),
        [&](const QImage& s) { return kelvari::desktop::changedPixels(before, s, below) > 150; },
        4000);
    QVERIFY2(kelvari::desktop::changedPixels(before, hint, below) > 150,
             "no hint on the close picture after the drag");

    // The close picture: with no tray the window stands in for the icon, so it is shown
    // again at once, where the user left it (sway places every new showing in the middle).
    QVERIFY2(d.pointer(QStringLiteral("click 1")), qPrintable(d.problem()));
    QTest::qWait(500);
    QTRY_COMPARE_WITH_TIMEOUT(d.windowRect(kTitle).topLeft(), moved.topLeft(), 5000);
}

// A logout that takes the compositor first: the on-exit mute reaches the card and the program
// ends as on SIGTERM.
void SwayDesktopTest::lostCompositorTakesTheExitPath() {
    QString service;
    auto d = desktopWithItem(Bar::Waybar, service, true);
    QVERIFY(d);
    QTRY_VERIFY_WITH_TIMEOUT(!d->windowRect(kTitle).isEmpty(), 15000);
    QTest::qWait(500);
    const int writes = cardWrites(d->portLog());
    QVERIFY(writes > 0);
    ::kill(pid_t(d->compositor()->processId()), SIGKILL);
    QVERIFY(d->kelvari()->waitForFinished(15000));
    QCOMPARE(d->kelvari()->exitStatus(), QProcess::NormalExit);
    QCOMPARE(d->kelvari()->exitCode(), 0);
    QVERIFY2(cardWrites(d->portLog()) > writes, "no on-exit mute after the compositor went");
}

// The compositor going while the program is already on its way out (a logout's SIGTERM, then
// the compositor): Qt's reading thread reports the lost display while the main thread tears
// Qt down and waits for that thread. The program ends at once, the exit path run.
void SwayDesktopTest::compositorLostWhileExitingEndsTheProgram() {
    for (const int pauseMs : {0, 2, 5, 10, 15, 20, 30, 40, 60, 100}) {
        QString service;
        auto d = desktopWithItem(Bar::Waybar, service, true);
        QVERIFY(d);
        QTRY_VERIFY_WITH_TIMEOUT(!d->windowRect(kTitle).isEmpty(), 15000);
        QTest::qWait(500);
        const int writes = cardWrites(d->portLog());
        ::kill(pid_t(d->kelvari()->processId()), SIGTERM);
        QTest::qWait(pauseMs);
        ::kill(pid_t(d->compositor()->processId()), SIGKILL);
        QElapsedTimer took;
        took.start();
        QTRY_COMPARE_WITH_TIMEOUT(d->kelvari()->state(), QProcess::NotRunning, 20000);
        QVERIFY2(took.elapsed() < 15000,
                 qPrintable(QStringLiteral("it took %1 ms to end").arg(took.elapsed())));
        QCOMPARE(d->kelvari()->exitStatus(), QProcess::NormalExit);
        QCOMPARE(d->kelvari()->exitCode(), 0);
        QVERIFY2(cardWrites(d->portLog()) > writes, "no on-exit mute");
    }
}

QTEST_MAIN(SwayDesktopTest)
#include "sway_desktop_test.moc"
