// The tray icon on a StatusNotifierItem host: Debian's watcher and gtk-sni-tray on a throwaway
// display and a private bus, the program's item and menu read back through the bus, the host's
// clicks given with xdotool, and what the host shows taken from screenshots.
#include <QBuffer>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <functional>

#include "app/tray/status_notifier_item.h"
#include "app/widgets/artwork.h"
#include "desktop_session.h"

using kelvari::desktop::DesktopSession;
using kelvari::desktop::Preset;

namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWindowTitle = "Kelvari 3.1";

// One menu item as the host reads it, with its submenu's items when they were asked for.
struct Item {
    int id = 0;
    QVariantMap properties;
    QList<Item> children;
};

// Reads a GetLayout reply's (ia{sv}av) by hand, so the wire types are checked as a host sees
// them, not through the program's own types.
Item readItem(const QDBusArgument& arg) {
    Item item;
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        item.children.append(readItem(child.variant().value<QDBusArgument>()));
    }
    arg.endArray();
    arg.endStructure();
    return item;
}
QList<Item> readLayout(const QDBusArgument& arg) { return readItem(arg).children; }

QStringList labelsOf(const QList<Item>& items) {
    QStringList labels;
    for (const Item& item : items) labels << item.properties.value("label").toString();
    return labels;
}

// The item's ToolTip, (sa(iiay)ss), as the host reads it.
struct ToolTip {
    QString iconName;
    int pictures = 0;
    QString title, text;
};
ToolTip readToolTip(const QVariant& property) {
    ToolTip tip;
    const QDBusArgument arg = property.value<QDBusArgument>();
    arg.beginStructure();
    arg >> tip.iconName;
    arg.beginArray();
    while (!arg.atEnd()) {
        int w, h;
        QByteArray bytes;
        arg.beginStructure();
        arg >> w >> h >> bytes;
        arg.endStructure();
        ++tip.pictures;
    }
    arg.endArray();
    arg >> tip.title >> tip.text;
    arg.endStructure();
    return tip;
}

class SignalCounter : public QObject {
    Q_OBJECT
  public:
    int count = 0;
    QDBusMessage last;
  public slots:
    void seen(const QDBusMessage& message) {
        ++count;
        last = message;
    }
};

}  // namespace

class SniHostTest : public QObject {
    Q_OBJECT
  private slots:
    void itemAndMenuAsTheHostReadsThem();
    void menuItemsAct();
    void hostDrawsTheIconAndTheMenu();
    void doubleClickTogglesOnce();
    void wheelStepsTheVolumeAndTheMiddleButtonShowsTheWindow();
    void emptyHintGivesNoToolTip();
    void registersAgainWhenAWatcherComes();
    void stillIconCostsTheBusNothing_data();
    void stillIconCostsTheBusNothing();
    void animationIsOneFrameASecondAndMuteShowsAtOnce();
    void oneIconChangePerStateChange();
    void picturesFollowThePackage();

  private:
    // A desktop with the watcher and the host up, then the program, registered.
    std::unique_ptr<DesktopSession> hostedDesktop(
        const std::vector<Preset>& presets, int current, bool animate = false,
        const std::function<void(DesktopSession&)>& beforeStart = {});
    // The messages the program sends on the bus in `ms`, as dbus-monitor sees them.
    int messagesFromKelvari(DesktopSession& d, int ms);
    QVariant itemProperty(DesktopSession& d, const QString& name, QString* signature = nullptr);
    QList<Item> menuLayout(DesktopSession& d, QString* signature = nullptr, int parent = 0);
    void menuEvent(DesktopSession& d, int id);
    int shownIndex(DesktopSession& d) {
        return itemProperty(d, "IconName").toString().section('-', -1).toInt();
    }
    // The icon's box on the host's bar.
    QRect iconBox(DesktopSession& d, const QString& shotName, QImage* shot = nullptr);

    QString busName_;
};

std::unique_ptr<DesktopSession> SniHostTest::hostedDesktop(
    const std::vector<Preset>& presets, int current, bool animate,
    const std::function<void(DesktopSession&)>& beforeStart) {
    auto d = std::make_unique<DesktopSession>();
    if (!d->ready()) {
        qWarning("%s", qPrintable(d->problem()));
        return nullptr;
    }
    d->writeSettings(presets, current, animate);
    if (beforeStart) beforeStart(*d);
    d->startWatcher();
    d->startSniHost();
    if (!QTest::qWaitFor([&] { return d->hostRegistered(); }, 15000)) {
        qWarning("the host did not register with the watcher");
        return nullptr;
    }
    d->startKelvari();
    if (!QTest::qWaitFor([&] { return !d->kelvariBusName().isEmpty(); }, 15000)) {
        qWarning("kelvari took no bus name");
        return nullptr;
    }
    busName_ = d->kelvariBusName();
    if (!QTest::qWaitFor([&] { return d->registeredItems().contains(busName_); }, 15000)) {
        qWarning("kelvari's item did not reach the watcher");
        return nullptr;
    }
    return d;
}

QVariant SniHostTest::itemProperty(DesktopSession& d, const QString& name, QString* signature) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        busName_, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(kItemInterface) << name;
    const QDBusMessage reply = d.bus().call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning("Get %s: %s", qPrintable(name), qPrintable(reply.errorMessage()));
        return {};
    }
    const QDBusVariant value = reply.arguments().at(0).value<QDBusVariant>();
    if (signature) {
        const QVariant v = value.variant();
        *signature = v.canConvert<QDBusArgument>() ? v.value<QDBusArgument>().currentSignature()
                                                   : QString::fromLatin1(v.typeName());
    }
    return value.variant();
}

QList<Item> SniHostTest::menuLayout(DesktopSession& d, QString* signature, int parent) {
    QDBusMessage call = QDBusMessage::createMethodCall(busName_, QStringLiteral("/MenuBar"),
                                                       QString::fromLatin1(kMenuInterface),
                                                       QStringLiteral("GetLayout"));
    call << parent << -1 << QStringList();
    const QDBusMessage reply = d.bus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning("GetLayout: %s", qPrintable(reply.errorMessage()));
        return {};
    }
    if (signature) *signature = reply.signature();
    return readLayout(reply.arguments().at(1).value<QDBusArgument>());
}

void SniHostTest::menuEvent(DesktopSession& d, int id) {
    QDBusMessage call = QDBusMessage::createMethodCall(busName_, QStringLiteral("/MenuBar"),
                                                       QString::fromLatin1(kMenuInterface),
                                                       QStringLiteral("Event"));
    call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
    const QDBusMessage reply = d.bus().call(call, QDBus::Block, 5000);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

QRect SniHostTest::iconBox(DesktopSession& d, const QString& shotName, QImage* shotOut) {
    const QImage shot = d.screenshot(shotName);
    if (shotOut) *shotOut = shot;
    if (shot.isNull()) return {};
    // The bar is 30 pixels high across the top in its own colour; the icon sits at its end.
    const QRgb bar = shot.pixel(5, 5);
    return kelvari::desktop::differingBox(shot, QRect(0, 0, shot.width(), 30), bar);
}

// Everything a host reads: the item's properties with their wire types, the tooltip as plain
// text, the pictures by themed name, and the menu's items, order, marks and pictures.
void SniHostTest::itemAndMenuAsTheHostReadsThem() {
    auto d = hostedDesktop({{1, "Radio <One> & Co", 91200000}, {3, "Jazz_FM", 103500000}}, 1);
    QVERIFY(d);

    QString signature;
    const ToolTip tip = readToolTip(itemProperty(*d, "ToolTip", &signature));
    QCOMPARE(signature, QString("(sa(iiay)ss)"));
    QCOMPARE(tip.pictures, 0);
    QCOMPARE(tip.title, QString("Radio <One> & Co"));  // this host shows it as typed: no markup
    QCOMPARE(tip.text, QString());

    QCOMPARE(itemProperty(*d, "ItemIsMenu").toBool(), false);
    QCOMPARE(itemProperty(*d, "Menu").value<QDBusObjectPath>().path(), QString("/MenuBar"));
    QCOMPARE(itemProperty(*d, "Status").toString(), QString("Active"));
    QCOMPARE(itemProperty(*d, "IconName").toString(), QString("kelvari-tray-0"));
    // In words for screen readers (GNOME's AppIndicator fails on every picture without them).
    QCOMPARE(itemProperty(*d, "IconAccessibleDesc").toString(), QString("Kelvari, playing"));
    QCOMPARE(itemProperty(*d, "AttentionAccessibleDesc").toString(), QString("Kelvari, playing"));
    // The name, and pixels beside it. Not installed by a package, the pictures are put in the
    // user's own icon folder, where the host's theme finds them; no folder of our own to scan.
    {
        const QDBusArgument pixels =
            itemProperty(*d, "IconPixmap", &signature).value<QDBusArgument>();
        QCOMPARE(signature, QString("a(iiay)"));
        QList<int> sizes;
        pixels.beginArray();
        while (!pixels.atEnd()) {
            int w, h;
            QByteArray bytes;
            pixels.beginStructure();
            pixels >> w >> h >> bytes;
            pixels.endStructure();
            QCOMPARE(bytes.size(), w * h * 4);
            sizes << h;
        }
        pixels.endArray();
        QVERIFY2(sizes.contains(32), "no picture of 32 pixels for a 30-pixel bar");
    }
    QCOMPARE(itemProperty(*d, "IconThemePath").toString(), QString());
    for (int px : {16, 22, 24, 32, 48}) {
        for (int index = 0; index < kelvari::artwork::kTrayIconCount; ++index) {
            const QString file =
                d->path(QStringLiteral("data/icons/hicolor/%1x%1/apps/kelvari-tray-%2.png")
                            .arg(px)
                            .arg(index));
            const QImage installed(file);
            QVERIFY2(!installed.isNull(), qPrintable(file));
            QCOMPARE(
                installed.convertToFormat(QImage::Format_ARGB32),
                kelvari::artwork::trayIconImage(index, px).convertToFormat(QImage::Format_ARGB32));
        }
    }
    // The shared tree's index lists every folder of the system's hicolor theme (a host that
    // takes the first index it finds must still see them) and ours (a host that looks only
    // in folders with an index must find them).
    {
        const auto directories = [](const QString& file) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly)) return QStringList();
            for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
                if (line.startsWith("Directories="))
                    return line.mid(12).split(',', Qt::SkipEmptyParts);
            return QStringList();
        };
        const QStringList ours = directories(d->path("data/icons/hicolor/index.theme"));
        for (const QString& system : directories("/usr/share/icons/hicolor/index.theme"))
            QVERIFY2(ours.contains(system), qPrintable(system));
        for (int px : {16, 22, 24, 32, 48, 64})
            QVERIFY(ours.contains(QStringLiteral("%1x%1/apps").arg(px)));
    }

    const QList<Item> items = menuLayout(*d, &signature);
    QCOMPARE(signature, QString("u(ia{sv}av)"));
    struct Expected {
        const char* label;  // empty: a separator
        const char* toggle;
        int state;
        int cell;
    };
    // The current station has the radio mark alone; no item has a picture, so the host lines
    // every label up.
    const Expected expected[] = {
        {"Radio <One> && Co", "radio", 1, -1},
        {"Jazz__FM", "radio", 0, -1},
        {"", "", 0, -1},
        {"_Mute", "checkmark", 0, -1},
        {"Re_cord", "checkmark", 0, -1},
        {"S_leep", "", 0, -1},
        {"_Alarms...", "", 0, -1},
        {"S_tation lists...", "", 0, -1},
        {"_Find all stations", "", 0, -1},
        {"P_roperties...", "", 0, -1},
        {"", "", 0, -1},
        {"E_xit", "", 0, -1},
    };
    QCOMPARE(items.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QVariantMap& p = items[i].properties;
        const Expected& e = expected[i];
        const QString where = QStringLiteral("item %1").arg(i);
        if (!*e.label) {
            QVERIFY2(p.value("type").toString() == "separator", qPrintable(where));
            continue;
        }
        // dbusmenu writes a plain '&' as is and marks the mnemonic with '_'.
        QString label = QString::fromUtf8(e.label);
        label.replace("&&", "&");
        QCOMPARE(p.value("label").toString(), label);
        QCOMPARE(p.value("toggle-type").toString(), QString::fromLatin1(e.toggle));
        if (*e.toggle) QCOMPARE(p.value("toggle-state").toInt(), e.state);
        const QByteArray png = p.value("icon-data").toByteArray();
        QCOMPARE(png.isEmpty(), e.cell < 0);
        if (e.cell >= 0) {
            QImage picture;
            QVERIFY(picture.loadFromData(png, "PNG"));
            QCOMPARE(picture.convertToFormat(QImage::Format_ARGB32),
                     kelvari::artwork::menuCell(e.cell).convertToFormat(QImage::Format_ARGB32));
        }
    }
}

// Every item acts when the host sends its click; the menu and the icon follow at once.
void SniHostTest::menuItemsAct() {
    auto d = hostedDesktop({{1, "Radio One", 91200000}, {3, "Jazz FM", 103500000}}, 1);
    QVERIFY(d);
    QList<Item> items = menuLayout(*d);
    QCOMPARE(items.size(), 12);
    const int jazz = items[1].id, mute = items[3].id, alarms = items[6].id,
              stationLists = items[7].id, properties = items[9].id, exitItem = items[11].id;

    // A host redraws an open menu from the update signal alone.
    SignalCounter updates;
    QVERIFY(d->bus().connect(busName_, "/MenuBar", kMenuInterface, "ItemsPropertiesUpdated",
                             &updates, SLOT(seen(QDBusMessage))));

    auto logSize = [&] { return QFile(d->portLog()).size(); };
    QTRY_VERIFY_WITH_TIMEOUT(logSize() > 0, 10000);

    // Mute: the card is muted (the log gains its writes), the mark and the picture follow.
    qint64 before = logSize();
    menuEvent(*d, mute);
    QTRY_COMPARE_WITH_TIMEOUT(itemProperty(*d, "IconName").toString(), QString("kelvari-tray-1"),
                              5000);
    QTRY_COMPARE_WITH_TIMEOUT(menuLayout(*d)[3].properties.value("toggle-state").toInt(), 1, 5000);
    QCOMPARE(itemProperty(*d, "IconAccessibleDesc").toString(), QString("Kelvari, muted"));
    QTRY_VERIFY_WITH_TIMEOUT(updates.count > 0, 5000);
    QCOMPARE(updates.last.signature(), QString("a(ia{sv})a(ias)"));
    QVERIFY(logSize() > before);
    {
        QFile log(d->portLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        log.seek(before);
        QVERIFY2(log.readAll().contains("out "), "no card write after Mute");
    }

    // A station: tuned and playing, the current mark moves to it, the tooltip names it (and
    // the host is told it changed).
    SignalCounter toolTips;
    QVERIFY(d->bus().connect(busName_, "/StatusNotifierItem", kItemInterface, "NewToolTip",
                             &toolTips, SLOT(seen(QDBusMessage))));
    QCOMPARE(readToolTip(itemProperty(*d, "ToolTip")).title, QString("Radio One"));
    before = logSize();
    menuEvent(*d, jazz);
    QTRY_COMPARE_WITH_TIMEOUT(itemProperty(*d, "IconName").toString(), QString("kelvari-tray-0"),
                              5000);
    QTRY_COMPARE_WITH_TIMEOUT(readToolTip(itemProperty(*d, "ToolTip")).title, QString("Jazz FM"),
                              5000);
    QTRY_VERIFY_WITH_TIMEOUT(toolTips.count > 0, 5000);
    items = menuLayout(*d);
    QCOMPARE(items[0].properties.value("toggle-state").toInt(), 0);
    QCOMPARE(items[1].properties.value("toggle-state").toInt(), 1);
    QVERIFY(!items[1].properties.contains("icon-data"));
    QCOMPARE(items[3].properties.value("toggle-state").toInt(), 0);
    QVERIFY(logSize() > before);

    // Sleep: a submenu of choices, one chosen; choosing one moves the mark.
    const int sleep = items[5].id;
    QCOMPARE(items[5].properties.value("children-display").toString(), QString("submenu"));
    QList<Item> choices = menuLayout(*d, nullptr, sleep);
    const QStringList sleepLabels{"Off", "15 minutes", "30 minutes", "60 minutes", "90 minutes"};
    QCOMPARE(labelsOf(choices), sleepLabels);
    // A host that asks for the whole tree at once (depth -1) gets them too.
    QCOMPARE(labelsOf(items[5].children), sleepLabels);
    QCOMPARE(choices[0].properties.value("toggle-state").toInt(), 1);
    QCOMPARE(choices[1].properties.value("toggle-type").toString(), QString("radio"));
    // Chosen: the mark moves, and the tooltip counts down.
    toolTips.count = 0;
    menuEvent(*d, choices[1].id);
    QTRY_COMPARE_WITH_TIMEOUT(
        menuLayout(*d, nullptr, sleep).value(1).properties.value("toggle-state").toInt(), 1, 5000);
    QCOMPARE(menuLayout(*d, nullptr, sleep)[0].properties.value("toggle-state").toInt(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(readToolTip(itemProperty(*d, "ToolTip")).title,
                              QString("Jazz FM\nSleep in 15 min"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(toolTips.count > 0, 5000);

    // Alarms and Station lists open their dialogs, Properties shows the window; Exit ends the
    // program.
    menuEvent(*d, alarms);
    QTRY_VERIFY_WITH_TIMEOUT(d->windowShown("Kelvari alarms and recordings"), 5000);
    menuEvent(*d, stationLists);
    QTRY_VERIFY_WITH_TIMEOUT(d->windowShown("Kelvari station lists"), 5000);
    QVERIFY(!d->windowShown(kWindowTitle));
    menuEvent(*d, properties);
    QTRY_VERIFY_WITH_TIMEOUT(d->windowShown(kWindowTitle), 5000);
    menuEvent(*d, exitItem);
    QVERIFY(d->kelvari()->waitForFinished(10000));
    QCOMPARE(d->kelvari()->exitStatus(), QProcess::NormalExit);
    QCOMPARE(d->kelvari()->exitCode(), 0);
}

// The host shows the picture, and the right button opens the host's menu, not the drawn one.
void SniHostTest::hostDrawsTheIconAndTheMenu() {
    auto d = hostedDesktop({{1, "Radio One", 91200000}}, 1);
    QVERIFY(d);
    QRect box;
    QTRY_VERIFY_WITH_TIMEOUT((box = iconBox(*d, "sni-icon")).width() >= 12, 10000);
    QVERIFY2(box.width() <= 32 && box.height() <= 32 && box.right() > 700,
             qPrintable(QStringLiteral("icon box %1,%2 %3x%4")
                            .arg(box.x())
                            .arg(box.y())
                            .arg(box.width())
                            .arg(box.height())));

    QImage before;
    iconBox(*d, "sni-before-menu", &before);
    d->xdotool({"mousemove", QString::number(box.center().x()), QString::number(box.center().y()),
                "click", "3"});
    QImage after;
    QTRY_VERIFY_WITH_TIMEOUT(
        (iconBox(*d, "sni-menu", &after),
         kelvari::desktop::changedPixels(before, after, QRect(450, 30, 350, 200)) > 2000),
        5000);
    // The drawn menu's blue strip is nowhere: the host draws the menu.
    const int strip = kelvari::desktop::pixelsNear(after, kelvari::desktop::kDrawnMenuBlue, 24);
    QCOMPARE(strip, 0);
    d->xdotool({"key", "Escape"});

    // A host that asks for the menu (ContextMenu) gets the drawn one.
    QDBusMessage call = QDBusMessage::createMethodCall(busName_, "/StatusNotifierItem",
                                                       kItemInterface, "ContextMenu");
    call << box.center().x() << box.bottom();
    const QDBusMessage reply = d->bus().call(call, QDBus::Block, 5000);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    QTRY_VERIFY_WITH_TIMEOUT(
        kelvari::desktop::pixelsNear(d->screenshot("sni-drawn-menu"),
                                     kelvari::desktop::kDrawnMenuBlue, 24) >= 10,
        5000);
    d->xdotool({"key", "Escape"});
}

// gtk-sni sends an Activate for each press and one more for the double click: one toggle.
void SniHostTest::doubleClickTogglesOnce() {
    auto d = hostedDesktop({{1, "Radio One", 91200000}}, 1);
    QVERIFY(d);
    QRect box;
    QTRY_VERIFY_WITH_TIMEOUT((box = iconBox(*d, "sni-icon-dbl")).width() >= 12, 10000);
    QCOMPARE(itemProperty(*d, "IconName").toString(), QString("kelvari-tray-0"));
    d->xdotool({"mousemove", QString::number(box.center().x()), QString::number(box.center().y()),
                "click", "--repeat", "2", "--delay", "80", "1"});
    QTRY_COMPARE_WITH_TIMEOUT(itemProperty(*d, "IconName").toString(), QString("kelvari-tray-1"),
                              5000);
    QTest::qWait(1500);  // anything late would have toggled back by now
    QCOMPARE(itemProperty(*d, "IconName").toString(), QString("kelvari-tray-1"));
    // A single click later is a toggle of its own.
    d->xdotool({"click", "1"});
    QTRY_COMPARE_WITH_TIMEOUT(itemProperty(*d, "IconName").toString(), QString("kelvari-tray-0"),
                              5000);
}

// The host's own wheel over the icon (gtk-sni-tray sends Scroll(-1) for a turn away from the
// user, as GTK counts), then Scroll and SecondaryActivate as KDE sends them (+120 a notch away):
// a volume step a notch, the vertical wheel only; the middle button shows the window (the left
// one is the mute toggle).
void SniHostTest::wheelStepsTheVolumeAndTheMiddleButtonShowsTheWindow() {
    auto d = hostedDesktop({{1, "Radio One", 91200000}}, 1);
    QVERIFY(d);
    QRect box;
    QTRY_VERIFY_WITH_TIMEOUT((box = iconBox(*d, "sni-icon-wheel")).width() >= 12, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(d->volumePosition(), 1, 5000);
    d->xdotool({"mousemove", QString::number(box.center().x()), QString::number(box.center().y()),
                "click", "4"});
    QTRY_COMPARE_WITH_TIMEOUT(d->volumePosition(), 2, 5000);
    d->xdotool({"click", "--repeat", "3", "--delay", "100", "5"});
    QTRY_COMPARE_WITH_TIMEOUT(d->volumePosition(), 0, 5000);

    auto scroll = [&](int delta, const char* orientation) {
        QDBusMessage call = QDBusMessage::createMethodCall(busName_, "/StatusNotifierItem",
                                                           kItemInterface, "Scroll");
        call << delta << QString(orientation);
        const QDBusMessage reply = d->bus().call(call, QDBus::Block, 5000);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    };
    scroll(240, "vertical");  // two notches as KDE counts them
    QTRY_COMPARE_WITH_TIMEOUT(d->volumePosition(), 2, 5000);
    scroll(120, "horizontal");
    scroll(60, "Vertical");  // half a notch, once whole ones came
    QTest::qWait(300);
    QCOMPARE(d->volumePosition(), 2);
    scroll(60, "vertical");
    QTRY_COMPARE_WITH_TIMEOUT(d->volumePosition(), 3, 5000);

    QVERIFY(!d->windowShown(kWindowTitle));
    QDBusMessage middle = QDBusMessage::createMethodCall(busName_, "/StatusNotifierItem",
                                                         kItemInterface, "SecondaryActivate");
    middle << box.center().x() << box.center().y();
    QCOMPARE(d->bus().call(middle, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY_WITH_TIMEOUT(d->windowShown(kWindowTitle), 5000);
}

// With no station there is no hint: the tooltip is empty, not an empty paragraph.
void SniHostTest::emptyHintGivesNoToolTip() {
    auto d = hostedDesktop({}, 1);
    QVERIFY(d);
    const ToolTip tip = readToolTip(itemProperty(*d, "ToolTip"));
    QCOMPARE(tip.pictures, 0);
    QCOMPARE(tip.iconName, QString());
    QCOMPARE(tip.title, QString());
    QCOMPARE(tip.text, QString());
}

// A watcher that comes after the program, and one that replaces it: the icon registers again
// by itself, and the window that stood in for it hides.
void SniHostTest::registersAgainWhenAWatcherComes() {
    DesktopSession d;
    QVERIFY2(d.ready(), qPrintable(d.problem()));
    d.writeSettings({{1, "Radio One", 91200000}}, 1);
    d.startKelvari();
    // No notification area of either kind: the window stands in.
    QTRY_VERIFY_WITH_TIMEOUT(d.windowShown(kWindowTitle), 15000);
    busName_ = d.kelvariBusName();
    QVERIFY(!busName_.isEmpty());

    d.startWatcher();
    d.startSniHost();
    QTRY_VERIFY_WITH_TIMEOUT(d.registeredItems().contains(busName_), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!d.windowShown(kWindowTitle), 5000);
    QRect box;
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((box = iconBox(d, "sni-late", &shot)).width() >= 12 &&
                                 kelvari::desktop::showsTrayPicture(shot, box, shownIndex(d)),
                             10000);

    // The host restarts: its watcher goes, the window comes back, the new watcher gets us.
    d.stopWatcherAndHost();
    QTRY_VERIFY_WITH_TIMEOUT(d.windowShown(kWindowTitle), 10000);
    d.startWatcher();
    d.startSniHost();
    QTRY_VERIFY_WITH_TIMEOUT(d.registeredItems().contains(busName_), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!d.windowShown(kWindowTitle), 5000);
    QTRY_VERIFY_WITH_TIMEOUT((box = iconBox(d, "sni-restarted", &shot)).width() >= 12 &&
                                 kelvari::desktop::showsTrayPicture(shot, box, shownIndex(d)),
                             10000);
}

int SniHostTest::messagesFromKelvari(DesktopSession& d, int ms) {
    const QString out = d.run("timeout", {QString::number(ms / 1000.0), "dbus-monitor", "--session",
                                          "sender='" + busName_ + "'"});
    return int(out.count(QRegularExpression(
        "^(signal|method call).* sender=" + QRegularExpression::escape(busName_) + " ",
        QRegularExpression::MultilineOption)));
}

void SniHostTest::stillIconCostsTheBusNothing_data() {
    QTest::addColumn<bool>("animate");
    QTest::addRow("animation off") << false;
    QTest::addRow("animation on, muted") << true;
}

// The animation changes the picture only while playing; a still icon sends nothing at all.
void SniHostTest::stillIconCostsTheBusNothing() {
    QFETCH(bool, animate);
    auto d = hostedDesktop({{1, "Radio One", 91200000}}, 1, animate);
    QVERIFY(d);
    // Past the one announcement made a few seconds after the pictures were first written, for
    // a host whose theme had not seen them yet.
    QTest::qWait(7000);
    if (animate) {
        QVERIFY(messagesFromKelvari(*d, 2500) >= 1);  // the frames, while playing
        const QList<Item> items = menuLayout(*d);
        QCOMPARE(items.size(), 11);
        QCOMPARE(items[2].properties.value("label").toString(), QString("_Mute"));
        menuEvent(*d, items[2].id);
        QTRY_COMPARE_WITH_TIMEOUT(itemProperty(*d, "IconName").toString(),
                                  QString("kelvari-tray-1"), 5000);
        QTest::qWait(500);
    }
    QCOMPARE(messagesFromKelvari(*d, 3000), 0);
}

// Each picture costs the host the same whatever it shows: the frames come one a second at most,
// in the animation's order, and a mute shows at once.
void SniHostTest::animationIsOneFrameASecondAndMuteShowsAtOnce() {
    auto d = hostedDesktop({{1, "Radio One", 91200000}}, 1, true);
    QVERIFY(d);
    QTest::qWait(7000);  // past the announcement for a host that had not seen the pictures
    SignalCounter frames;
    QVERIFY(d->bus().connect(busName_, "/StatusNotifierItem", kItemInterface, "NewIcon", &frames,
                             SLOT(seen(QDBusMessage))));
    QList<int> shown;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        const int seen = frames.count;
        (void)QTest::qWaitFor([&] { return frames.count != seen; }, 200);
        if (frames.count != seen) shown.append(shownIndex(*d));
    }
    // Five seconds: four or five changes (not the fifty of the 10 ms animation).
    QVERIFY2(frames.count >= 3 && frames.count <= 6, qPrintable(QString::number(frames.count)));
    // In the animation's order: 0, 3, 4 without stereo, 2, 5, 6 with it.
    QVERIFY(shown.size() >= 3);
    for (const QList<int>& order : {QList<int>{0, 3, 4}, QList<int>{2, 5, 6}})
        for (int i = 1; i < shown.size(); ++i)
            if (order.contains(shown[i - 1]) && order.contains(shown[i]))
                QCOMPARE(shown[i], order[(order.indexOf(shown[i - 1]) + 1) % 3]);

    const QList<Item> items = menuLayout(*d);
    QCOMPARE(items[2].properties.value("label").toString(), QString("_Mute"));
    clock.restart();
    menuEvent(*d, items[2].id);
    QTRY_COMPARE_WITH_TIMEOUT(itemProperty(*d, "IconName").toString(), QString("kelvari-tray-1"),
                              5000);
    QVERIFY2(clock.elapsed() < 900, qPrintable(QString::number(clock.elapsed())));
}

// A host fetches the picture once per NewIcon and may draw the first answer it gets: every
// click sends one change, with the picture of the state it ends in (on unmute the stereo
// picture, not the mono one a tick before it), and the host draws that.
void SniHostTest::oneIconChangePerStateChange() {
    // 101.7 MHz is a stereo station of the simulated band: unmuting ends on picture 2.
    auto d = hostedDesktop({{1, "Stereo One", 101700000}}, 1);
    QVERIFY(d);
    QTest::qWait(7000);  // past the announcement for a host that had not seen the pictures
    QRect box;
    QTRY_VERIFY_WITH_TIMEOUT((box = iconBox(*d, "sni-state-start")).width() >= 12, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(shownIndex(*d), 2, 5000);
    SignalCounter changes;
    QVERIFY(d->bus().connect(busName_, "/StatusNotifierItem", kItemInterface, "NewIcon", &changes,
                             SLOT(seen(QDBusMessage))));
    for (int click = 1; click <= 6; ++click) {
        const bool muted = click % 2 == 1;
        const int expected = muted ? 1 : 2;
        d->xdotool({"mousemove", QString::number(box.center().x()),
                    QString::number(box.center().y()), "click", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(shownIndex(*d), expected, 5000);
        QTest::qWait(1200);  // past the double-click interval, and anything late
        QCOMPARE(changes.count, click);
        QImage shot;
        const QRect drawn = iconBox(*d, QStringLiteral("sni-state-%1").arg(click), &shot);
        QVERIFY2(kelvari::desktop::showsTrayPicture(shot, drawn, expected),
                 qPrintable(QStringLiteral("click %1: the host does not draw picture %2")
                                .arg(click)
                                .arg(expected)));
    }
}

// Installed by a package, the pictures go by name from the system's theme and none is written
// to the user's folder; the package removed while the program runs, the program notices,
// writes its own and has the host look again.
void SniHostTest::picturesFollowThePackage() {
    QString package;
    auto d = hostedDesktop({{1, "Rock", 95000000}}, 1, false, [&](DesktopSession& s) {
        package = s.path(QStringLiteral("package"));
        QVERIFY(kelvari::writeTrayPictures(package + QStringLiteral("/icons"), false) > 0);
        s.setEnvironment(QStringLiteral("XDG_DATA_DIRS"),
                         package + QLatin1Char(':') + s.path(QStringLiteral("system-data")));
    });
    QVERIFY(d);
    const QString own = d->path(QStringLiteral("data/icons/hicolor/22x22/apps/kelvari-tray-0.png"));
    QCOMPARE(itemProperty(*d, "IconName").toString(), QString("kelvari-tray-0"));
    QTest::qWait(500);
    QVERIFY2(!QFile::exists(own), "pictures written beside the package's");

    SignalCounter newIcon;
    QVERIFY(d->bus().connect(busName_, "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                             "NewIcon", &newIcon, SLOT(seen(QDBusMessage))));
    QVERIFY(QDir(package + QStringLiteral("/icons/hicolor")).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(own), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(newIcon.count > 0, 5000);
    QCOMPARE(itemProperty(*d, "IconName").toString(), QString("kelvari-tray-0"));
}

QTEST_MAIN(SniHostTest)
#include "sni_host_test.moc"
