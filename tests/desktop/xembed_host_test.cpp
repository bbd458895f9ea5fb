// The tray icon in an XEmbed notification area (trayer) on a throwaway display: the icon is
// there, its tooltip shows only when there is a hint, and a bus host that comes later takes
// the icon over without leaving a second one behind.
#include <QFileInfo>
#include <QTest>

#include "desktop_session.h"

using kelvari::desktop::DesktopSession;
using kelvari::desktop::Preset;

namespace {

constexpr const char* kWindowTitle = "Kelvari 3.1";
// trayer: 120x24 at the top right corner.
const QRect kTrayArea(680, 0, 120, 24);

QRect iconInTray(DesktopSession& d, const QString& name, QImage* shot = nullptr) {
    const QImage image = d.screenshot(name);
    if (shot) *shot = image;
    if (image.isNull()) return {};
    // The area's own grey, taken where an icon never is (its bottom row).
    const QRgb grey = image.pixel(kTrayArea.right() - 1, kTrayArea.bottom());
    return kelvari::desktop::differingBox(image, kTrayArea.adjusted(0, 0, 0, -1), grey);
}

}  // namespace

class XembedHostTest : public QObject {
    Q_OBJECT
  private slots:
    void toolTipOnlyWithAHint_data();
    void toolTipOnlyWithAHint();
    void busHostTakesTheIconOver();
    void rightButtonPopsTheDrawnMenu();
    void wheelStepsTheVolumeAndTheMiddleButtonShowsTheWindow();
};

void XembedHostTest::toolTipOnlyWithAHint_data() {
    QTest::addColumn<bool>("withStation");
    QTest::addRow("station name") << true;
    QTest::addRow("no hint") << false;
}

// A first start has no station and so no hint: hovering the icon shows nothing, not an empty
// box. With a station, the same hover shows its tooltip (so the check can see one).
void XembedHostTest::toolTipOnlyWithAHint() {
    QFETCH(bool, withStation);
    DesktopSession d;
    QVERIFY2(d.ready(), qPrintable(d.problem()));
    if (withStation)
        d.writeSettings({{1, "Radio <One> & Co", 91200000}}, 1);
    else
        d.writeSettings({}, 1);
    d.startTrayer();
    d.startKelvari();
    QRect icon;
    QTRY_VERIFY_WITH_TIMEOUT((icon = iconInTray(d, "xembed-icon")).width() >= 8, 15000);
    QVERIFY(!d.windowShown(kWindowTitle));
    // Pictures by name are for bus hosts: nothing goes into the user's icon folder here.
    QVERIFY(!QFileInfo::exists(d.path("data/icons")));

    d.xdotool({"mousemove", "400", "400"});
    QTest::qWait(300);
    QImage before;
    iconInTray(d, withStation ? "xembed-before-hover" : "xembed-before-hover-empty", &before);
    d.xdotool(
        {"mousemove", QString::number(icon.center().x()), QString::number(icon.center().y())});
    // Qt shows a tooltip some 700 ms after the pointer rests.
    QTest::qWait(2000);
    QImage after;
    iconInTray(d, withStation ? "xembed-hover" : "xembed-hover-empty", &after);
    const int changed =
        kelvari::desktop::changedPixels(before, after, QRect(0, 24, before.width(), 200));
    if (withStation)
        QVERIFY2(changed > 200, qPrintable(QStringLiteral("%1 pixels changed").arg(changed)));
    else
        QCOMPARE(changed, 0);
}

// The program starts on an XEmbed area; a watcher with its host comes: the icon moves to the
// bus host and leaves the area; the host goes: the icon is back in the area.
void XembedHostTest::busHostTakesTheIconOver() {
    DesktopSession d;
    QVERIFY2(d.ready(), qPrintable(d.problem()));
    d.writeSettings({{1, "Radio One", 91200000}}, 1);
    d.startTrayer();
    d.startKelvari();
    QTRY_VERIFY_WITH_TIMEOUT(iconInTray(d, "xembed-first").width() >= 8, 15000);
    const QString name = d.kelvariBusName();
    QVERIFY(!name.isEmpty());

    d.startWatcher();
    d.startSniHost(true);
    QTRY_VERIFY_WITH_TIMEOUT(d.registeredItems().contains(name), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(iconInTray(d, "xembed-left").isEmpty(), 5000);
    QVERIFY(!d.windowShown(kWindowTitle));

    d.stopWatcherAndHost();
    QTRY_VERIFY_WITH_TIMEOUT(iconInTray(d, "xembed-back").width() >= 8, 10000);
    QVERIFY(!d.windowShown(kWindowTitle));
}

// On an XEmbed area the right button still pops up the menu we draw (its blue strip shows it).
void XembedHostTest::rightButtonPopsTheDrawnMenu() {
    DesktopSession d;
    QVERIFY2(d.ready(), qPrintable(d.problem()));
    d.writeSettings({{1, "Radio One", 91200000}}, 1);
    d.startTrayer();
    d.startKelvari();
    QRect icon;
    QTRY_VERIFY_WITH_TIMEOUT((icon = iconInTray(d, "xembed-menu-icon")).width() >= 8, 15000);
    d.xdotool({"mousemove", QString::number(icon.center().x()), QString::number(icon.center().y()),
               "click", "3"});
    auto stripPixels = [&] {
        return kelvari::desktop::pixelsNear(d.screenshot("xembed-menu"),
                                            kelvari::desktop::kDrawnMenuBlue, 24);
    };
    QTRY_VERIFY_WITH_TIMEOUT(stripPixels() >= 10, 5000);
    d.xdotool({"key", "Escape"});
}

// The wheel over the icon: a volume step a notch, either way, within 0 to 15; the middle button
// shows the window.
void XembedHostTest::wheelStepsTheVolumeAndTheMiddleButtonShowsTheWindow() {
    DesktopSession d;
    QVERIFY2(d.ready(), qPrintable(d.problem()));
    d.writeSettings({{1, "Radio One", 91200000}}, 1);
    d.startTrayer();
    d.startKelvari();
    QRect icon;
    QTRY_VERIFY_WITH_TIMEOUT((icon = iconInTray(d, "xembed-wheel-icon")).width() >= 8, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(d.volumePosition(), 1, 5000);
    d.xdotool({"mousemove", QString::number(icon.center().x()), QString::number(icon.center().y()),
               "click", "--repeat", "3", "--delay", "100", "4"});
    QTRY_COMPARE_WITH_TIMEOUT(d.volumePosition(), 4, 5000);
    d.xdotool({"click", "--repeat", "6", "--delay", "100", "5"});
    QTRY_COMPARE_WITH_TIMEOUT(d.volumePosition(), 0, 5000);
    QVERIFY(!d.windowShown(kWindowTitle));
    d.xdotool({"click", "2"});
    QTRY_VERIFY_WITH_TIMEOUT(d.windowShown(kWindowTitle), 5000);
}

QTEST_MAIN(XembedHostTest)
#include "xembed_host_test.moc"
