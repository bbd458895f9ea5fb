// The tray through the real window: the 10 ms tick, the drawn menu and the icon's clicks.
#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionMenuItem>
#include <QTest>

#include "app/tray/tray_fallback.h"
#include "app/tray/tray_menu.h"
#include "form_rig.h"

using namespace kelvari;

namespace {

constexpr uint32_t kStereoStation = 101700000;  // stereo in the simulated band
constexpr uint32_t kMonoStation = 91600000;

// Runs `ticks` ticks of the timer and gives the pictures after each.
std::vector<int> tick(MainWindow& f, int ticks) {
    std::vector<int> pictures;
    for (int i = 0; i < ticks; ++i) {
        f.receiver().trayTick();
        pictures.push_back(f.tray()->icon()->iconIndex());
    }
    return pictures;
}

// One animation cycle from a counter at 0: the counter reads 1 after the first tick.
std::vector<int> cycle(int first, int second, int third) {
    std::vector<int> out;
    for (int counter = 1; counter <= 31; ++counter) {
        const int c = counter % 31;
        if (c == 30)
            out.push_back(third);  // held: the picture is left as it is
        else
            out.push_back(c <= 9 ? first : c <= 19 ? second : third);
    }
    return out;
}

bool isWhite(QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230; }
bool near(QColor c, int r, int g, int b) {
    return qAbs(c.red() - r) <= 3 && qAbs(c.green() - g) <= 3 && qAbs(c.blue() - b) <= 3;
}

// A window on the given card, playing slot 1 (its frequency and stereo choice) chosen from the
// menu, with the bus cleared afterwards.
struct PlayingRig : FormRig {
    PlayingRig(int card, int animTray, uint32_t frequency, int stereo) {
        store.values["FMSystem"] = card;
        store.values["AnimTray"] = animTray;
        putStation(1, "One", int32_t(frequency), stereo);
        start();
        form->tray()->stationItem(1)->trigger();
        bus.clear();
    }
};

}  // namespace

class TrayFormTest : public QObject {
    Q_OBJECT
  private slots:
    void timerTable_data();
    void timerTable();
    void aztechIconFollowsTheStereoReport();
    void mutedLeavesPictureOneAndReadsNothing();
    void animationTurnedOffResetsOnTheNextTick();
    void drawnMenuHoldsTheItemsInOrder();
    void itemParametersByTagOnTheRealMenu();
    void marginStripOfTheRealMenu();
    void sleepSubmenuIsDrawnLikeTheTrayMenu();
    void trayClickTogglesMuteOncePerDoubleClick();
    void theMenuIsMadeOnTheFirstRightClick();
    void trayClickDuringTheAccessMessageWaits();
    void withoutATrayTheWindowStandsIn();
};

void TrayFormTest::timerTable_data() {
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("animTray");
    QTest::addColumn<uint>("frequency");
    QTest::addColumn<int>("stereo");
    QTest::addColumn<std::vector<int>>("pictures");
    QTest::addColumn<bool>("reads");  // one stereo read per tick, or none at all

    const std::vector<int> still2(31, 2), still0(31, 0);
    QTest::newRow("aztech stereo, still") << 0 << 0 << uint(kStereoStation) << 1 << still2 << true;
    QTest::newRow("aztech stereo wanted off")
        << 0 << 0 << uint(kStereoStation) << 0 << still0 << true;
    QTest::newRow("aztech mono station") << 0 << 0 << uint(kMonoStation) << 1 << still0 << true;
    QTest::newRow("aztech stereo, animated")
        << 0 << 1 << uint(kStereoStation) << 1 << cycle(2, 5, 6) << true;
    QTest::newRow("aztech mono, animated")
        << 0 << 1 << uint(kMonoStation) << 1 << cycle(0, 3, 4) << true;
    QTest::newRow("aztech, AnimTray 2 is off")
        << 0 << 2 << uint(kStereoStation) << 1 << still2 << true;
    for (int card = 1; card <= 4; ++card) {
        // Other cards count as stereo, whatever is tuned, without asking.
        const QByteArray name = "card " + QByteArray::number(card);
        QTest::newRow(name + " still") << card << 0 << uint(kMonoStation) << 0 << still2 << false;
        QTest::newRow(name + " animated")
            << card << 1 << uint(kMonoStation) << 0 << cycle(2, 5, 6) << false;
    }
}

void TrayFormTest::timerTable() {
    QFETCH(int, card);
    QFETCH(int, animTray);
    QFETCH(uint, frequency);
    QFETCH(int, stereo);
    QFETCH(std::vector<int>, pictures);
    QFETCH(bool, reads);
    PlayingRig rig(card, animTray, frequency, stereo);
    MainWindow& f = *rig.form;
    QCOMPARE(f.tray()->icon()->iconIndex(), 0);  // the choice showed "playing"
    rig.state.AnimCounter = 0;

    // Two cycles: the second starts from the counter's wrap.
    std::vector<int> twice = pictures;
    twice.insert(twice.end(), pictures.begin(), pictures.end());
    QCOMPARE(tick(f, 62), twice);

    const std::vector<PortEvent> events = rig.bus.events();
    if (reads) {
        // Each tick is one operation: a single read of the base port.
        QCOMPARE(rig.operationCount(), size_t(62));
        QCOMPARE(events.size(), size_t(62));
        for (const PortEvent& e : events) {
            QCOMPARE(e.kind, PortEvent::Kind::In);
            QCOMPARE(e.port, rig.state.Port.load());
        }
    } else {
        QVERIFY(events.empty());
    }
}

void TrayFormTest::aztechIconFollowsTheStereoReport() {
    PlayingRig rig(0, 0, kStereoStation, 1);
    MainWindow& f = *rig.form;
    QCOMPARE(tick(f, 2), (std::vector<int>{2, 2}));
    f.receiver().monoClicked();  // the card receives mono: no stereo report
    QCOMPARE(f.tray()->icon()->iconIndex(), 0);
    QCOMPARE(tick(f, 2), (std::vector<int>{0, 0}));
    f.receiver().stereoClicked();
    QCOMPARE(tick(f, 1), std::vector<int>{2});
    // Tuned off the station: nothing received, no stereo.
    f.editor()->dial()->setValue(f.editor()->dial()->value() + 500);
    QCOMPARE(tick(f, 1), std::vector<int>{0});
}

void TrayFormTest::mutedLeavesPictureOneAndReadsNothing() {
    for (int card : {0, 1}) {
        PlayingRig rig(card, 1, kStereoStation, 1);
        MainWindow& f = *rig.form;
        f.receiver().toggleMute();
        QVERIFY(f.tray()->muteMarked());
        QCOMPARE(f.tray()->icon()->iconIndex(), 1);
        rig.bus.clear();
        const int changes = f.tray()->icon()->changeCount();
        rig.state.AnimCounter = 0;
        QCOMPARE(tick(f, 40), std::vector<int>(40, 1));
        QCOMPARE(rig.state.AnimCounter, 9);  // the counter goes on: 40 ticks, wrapped at 31
        QVERIFY(rig.bus.events().empty());
        QCOMPARE(f.tray()->icon()->changeCount(), changes);

        // Unmuting shows 0 at once; the next tick takes over with the counter where it is.
        f.receiver().toggleMute();
        QCOMPARE(f.tray()->icon()->iconIndex(), 0);
        QCOMPARE(tick(f, 1), std::vector<int>{5});  // counter 10
    }
}

void TrayFormTest::animationTurnedOffResetsOnTheNextTick() {
    PlayingRig rig(1, 1, kMonoStation, 0);
    MainWindow& f = *rig.form;
    rig.state.AnimCounter = 0;
    QCOMPARE(tick(f, 15).back(), 5);
    const int changes = f.tray()->icon()->changeCount();
    rig.state.AnimTray = 0;  // what the properties apply does
    QCOMPARE(tick(f, 1), std::vector<int>{2});
    QCOMPARE(rig.state.AnimCounter, 0);
    // Only the one change reached the desktop, not one per tick.
    tick(f, 20);
    QCOMPARE(f.tray()->icon()->changeCount(), changes + 1);
}

void TrayFormTest::drawnMenuHoldsTheItemsInOrder() {
    {
        FormRig rig;
        rig.putStation(18, "Eighteen", 100000000, 0);
        rig.putStation(17, "Seventeen", 99000000, 0);
        MainWindow& f = rig.start();
        f.tray()->menu()->renderToImage();  // lays the menu out
        const QList<QAction*> order = {
            f.tray()->stationItem(17),  f.tray()->stationItem(18),     f.tray()->stationsEnd(),
            f.tray()->muteItem(),       f.tray()->recordItem(),        f.tray()->sleepItem(),
            f.tray()->propertiesItem(), f.tray()->commandsSeparator(), f.tray()->exitItem()};
        for (qsizetype i = 1; i < order.size(); ++i)
            QVERIFY2(f.tray()->menu()->actionGeometry(order[i - 1]).bottom() <
                         f.tray()->menu()->actionGeometry(order[i]).top(),
                     qPrintable(order[i]->objectName()));
        QVERIFY(f.tray()->menu()->actionGeometry(f.tray()->stationItem(1)).isEmpty());
    }
    {
        // No stations: the commands alone, the separator on top.
        FormRig rig;
        MainWindow& f = rig.start();
        f.tray()->menu()->renderToImage();
        QCOMPARE(f.tray()->menu()->actionAt(
                     f.tray()->menu()->actionGeometry(f.tray()->stationsEnd()).center()),
                 f.tray()->stationsEnd());
        for (int i = 1; i <= 20; ++i)
            QVERIFY(f.tray()->menu()->actionGeometry(f.tray()->stationItem(i)).isEmpty());
        QVERIFY(f.tray()->menu()->actionGeometry(f.tray()->stationsEnd()).top() <= 6);
        QVERIFY(!f.tray()->muteItem()->isCheckable());
    }
}

void TrayFormTest::itemParametersByTagOnTheRealMenu() {
    FormRig rig;
    rig.putStation(5, "Five", 95000000, 0);
    rig.putStation(17, "Seventeen", 99000000, 0);
    rig.store.values["LastStantion"] = 5;
    MainWindow& f = rig.start();
    const auto cellOf = [&](QAction* a) { return f.tray()->menu()->itemLook(a).cell; };
    QCOMPARE(cellOf(f.tray()->exitItem()), 0);
    QCOMPARE(cellOf(f.tray()->propertiesItem()), 2);
    QCOMPARE(cellOf(f.tray()->muteItem()), 3);
    QCOMPARE(cellOf(f.tray()->stationsEnd()), -1);
    QCOMPARE(cellOf(f.tray()->commandsSeparator()), -1);
    QCOMPARE(cellOf(f.tray()->stationItem(5)), 1);
    QCOMPARE(cellOf(f.tray()->stationItem(17)), -1);

    // Choosing 17 moves the check-mark picture.
    f.tray()->stationItem(17)->trigger();
    QCOMPARE(cellOf(f.tray()->stationItem(5)), -1);
    QCOMPARE(cellOf(f.tray()->stationItem(17)), 1);
    const TrayMenu::ItemLook look = f.tray()->menu()->itemLook(f.tray()->stationItem(17));
    QFontMetrics metrics(look.font);
    QVERIFY(metrics.ascent() + metrics.descent() <= 13);

    // The Mute picture is drawn pressed exactly while muted; nothing else changes.
    const QImage playing = f.tray()->menu()->renderToImage();
    f.receiver().toggleMute();
    const QImage muted = f.tray()->menu()->renderToImage();
    const QRect mute = f.tray()->menu()->actionGeometry(f.tray()->muteItem());
    QVERIFY(playing.copy(mute) != muted.copy(mute));
    const QRect exit = f.tray()->menu()->actionGeometry(f.tray()->exitItem());
    QCOMPARE(playing.copy(exit), muted.copy(exit));
    f.receiver().toggleMute();
    QCOMPARE(f.tray()->menu()->renderToImage(), playing);
}

// The Sleep submenu is drawn by the same hand as the menu it opens from: its font, its rows,
// its face and frame, the chosen time as a pressed check picture, and no strip of its own.
void TrayFormTest::sleepSubmenuIsDrawnLikeTheTrayMenu() {
    FormRig rig;
    MainWindow& f = rig.start();
    TrayMenu* menu = f.tray()->menu();
    auto* sleep = qobject_cast<TrayMenu*>(f.tray()->sleepMenu());
    QVERIFY2(sleep, "a plain QMenu");
    const QImage main = menu->renderToImage();
    const QImage sub = sleep->renderToImage();
    QCOMPARE(sleep->font(), menu->font());
    QCOMPARE(sleep->marginRect(), QRect());
    QAction* off = sleep->actions().value(0);
    QAction* fifteen = sleep->actions().value(1);
    QCOMPARE(sleep->actionGeometry(fifteen).height(),
             menu->actionGeometry(f.tray()->exitItem()).height());
    // Face and frame: the same colours at the same places.
    const QRect mainItem = menu->actionGeometry(f.tray()->exitItem());
    const QRect subItem = sleep->actionGeometry(fifteen);
    QCOMPARE(sub.pixelColor(subItem.right() - 2, subItem.top() + 1),
             main.pixelColor(mainItem.right() - 2, mainItem.top() + 1));
    QCOMPARE(sub.pixelColor(0, 0), main.pixelColor(0, 0));
    // The chosen time's picture pressed in; the others have none.
    auto boxFace = [&](QAction* a) {
        const QRect r = sleep->actionGeometry(a);
        const QRect box(r.left() + 2, r.top() + (r.height() - TrayMenu::kPictureBox) / 2,
                        TrayMenu::kPictureBox, TrayMenu::kPictureBox);
        return sub.pixelColor(box.right() - 1, box.bottom() - 1);
    };
    QVERIFY(off->isChecked());
    QCOMPARE(boxFace(off), QColor(TrayMenu::kPressedFace));
    QCOMPARE(boxFace(fifteen), sub.pixelColor(subItem.right() - 2, subItem.top() + 1));
    if (const QString keep = qEnvironmentVariable("KELVARI_SCREENSHOT_DIR"); !keep.isEmpty()) {
        QImage both(main.width() + sub.width() - 2, std::max(main.height(), sub.height()),
                    QImage::Format_ARGB32);
        both.fill(0xFF404040);
        QPainter p(&both);
        p.drawImage(0, 0, main);
        p.drawImage(main.width() - 2, menu->actionGeometry(f.tray()->sleepItem()).top(), sub);
        p.end();
        QDir().mkpath(keep);
        both.save(keep + QStringLiteral("/sleep-submenu.png"));
    }
}

void TrayFormTest::marginStripOfTheRealMenu() {
    FormRig rig;
    rig.putStation(3, "Three", 95000000, 0);
    MainWindow& f = rig.start();
    const QImage image = f.tray()->menu()->renderToImage();
    const QRect strip = f.tray()->menu()->marginRect();
    QCOMPARE(strip.width(), 20);
    QVERIFY(strip.height() >= image.height() - 4);
    // 0xA47308 read blue-green-red at the top, grey 128 at the bottom (the right edge is clear of
    // the lettering).
    QVERIFY2(near(image.pixelColor(strip.right(), strip.top()), 8, 115, 164),
             qPrintable(image.pixelColor(strip.right(), strip.top()).name()));
    QVERIFY2(near(image.pixelColor(strip.right(), strip.bottom()), 128, 128, 128),
             qPrintable(image.pixelColor(strip.right(), strip.bottom()).name()));
    int inside = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x) inside += isWhite(image.pixel(x, y));
    QVERIFY2(inside > 40, qPrintable(QString::number(inside)));
    // The items right of the strip: nothing of the strip's colours there.
    const QRect item = f.tray()->menu()->actionGeometry(f.tray()->exitItem());
    QVERIFY(item.left() > strip.right());
    QVERIFY(!near(image.pixelColor(item.right() - 1, item.top() + 1), 8, 115, 164));
}

void TrayFormTest::trayClickTogglesMuteOncePerDoubleClick() {
    PlayingRig rig(0, 0, kStereoStation, 1);
    MainWindow& f = *rig.form;
    qint64 now = 100000;
    f.tray()->icon()->setClock([&] { return now; });

    f.tray()->icon()->handleActivation(QSystemTrayIcon::Trigger);
    QVERIFY(f.tray()->muteMarked());
    QCOMPARE(f.tray()->icon()->iconIndex(), 1);
    QCOMPARE(rig.lastOperation(), expectedMute(rig.state));
    const size_t operations = rig.operationCount();

    // A double click: XEmbed sends Trigger, then DoubleClick; one toggle.
    now += 5000;
    f.tray()->icon()->handleActivation(QSystemTrayIcon::Trigger);
    now += 150;
    f.tray()->icon()->handleActivation(QSystemTrayIcon::DoubleClick);
    QVERIFY(!f.tray()->muteMarked());
    QCOMPARE(f.tray()->icon()->iconIndex(), 0);
    QCOMPARE(rig.operationCount(), operations + 1);
    QCOMPARE(rig.lastOperation(),
             expectedOperation(rig.state.Card, rig.state.Port, rig.state.StereoWanted,
                               rig.state.CardVolume, [](CardDispatch& d) { d.Unmute(); }));

    // The Mute item toggles the same way; the right button pops the drawn menu up.
    f.tray()->muteItem()->trigger();
    QVERIFY(f.tray()->muteMarked());
    f.tray()->icon()->handleActivation(QSystemTrayIcon::Context);
    QTRY_VERIFY(f.tray()->menu()->isVisible());
    f.tray()->menu()->hide();
}

// A program that stays in the tray loads no fonts for a menu nobody opened.
void TrayFormTest::theMenuIsMadeOnTheFirstRightClick() {
    FormRig rig;
    rig.putStation(4, "Four", 95000000, 0);
    MainWindow& f = rig.start();
    f.tray()->muteItem()->trigger();  // the items work without the menu
    QVERIFY(f.tray()->muteMarked());
    // Only the Sleep submenu is there, and it takes its fonts when first shown.
    auto* sleep = qobject_cast<TrayMenu*>(f.tray()->sleepMenu());
    auto drawnMenus = [&] {
        QList<TrayMenu*> menus = f.findChildren<TrayMenu*>();
        menus.removeAll(sleep);
        return menus;
    };
    QVERIFY(drawnMenus().isEmpty());
    f.tray()->icon()->handleActivation(QSystemTrayIcon::Context);
    QCOMPARE(drawnMenus().size(), 1);
    TrayMenu* menu = drawnMenus().first();
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->defaultAction(), f.tray()->propertiesItem());
    QCOMPARE(visibleStations(f), std::vector<int>{4});
    QCOMPARE(menuTag(f.tray()->stationItem(1)), int(TagCurrentStation));
    menu->hide();
    // The next right click pops up the same menu.
    f.tray()->icon()->handleActivation(QSystemTrayIcon::Context);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(drawnMenus().size(), 1);
    menu->hide();
}

void TrayFormTest::trayClickDuringTheAccessMessageWaits() {
    FormRig rig;
    rig.accessGranted = false;
    MainWindow* during = nullptr;
    rig.duringAccessMessage = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<MainWindow*>(w)) during = f;
        QVERIFY(during);
        during->tray()->icon()->handleActivation(QSystemTrayIcon::Trigger);
    };
    MainWindow& f = rig.start();
    QCOMPARE(during, &f);
    QVERIFY(!f.tray()->muteMarked());  // start-up tuned; the click has not run yet
    QTRY_VERIFY(f.tray()->muteMarked());
    QCOMPARE(rig.lastOperation(), expectedMute(rig.state));
}

void TrayFormTest::withoutATrayTheWindowStandsIn() {
    FormRig rig;
    MainWindow& f = rig.start();
    bool tray = false;
    f.tray()->icon()->setAvailabilityProbe([&] { return tray; });
    f.tray()->icon()->setPollInterval(10);
    f.tray()->showIcon();
    QVERIFY(f.tray()->fallback() && f.tray()->fallback()->isActive());
    QVERIFY(f.isVisible());
    QCOMPARE(f.contextMenuPolicy(), Qt::CustomContextMenu);
    emit f.customContextMenuRequested(QPoint(5, 5));
    QTRY_VERIFY(f.tray()->menu()->isVisible());
    f.tray()->menu()->hide();
    // The close picture applies: the window stays, and says so.
    f.receiver().applyProperties();
    QTRY_VERIFY(f.isVisible());
    QTRY_VERIFY(f.tray()->fallback()->note()->text().startsWith("Properties applied"));

    tray = true;
    QTRY_VERIFY(!f.isVisible());
    QVERIFY(!f.tray()->fallback()->isActive());
    QVERIFY(f.tray()->icon()->isTrayAvailable());
}

QTEST_MAIN(TrayFormTest)
#include "tray_form_test.moc"
