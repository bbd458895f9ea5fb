// The properties panel with the Linux radio device family: the port choice gives way to the
// devices present, and the station editor's empty name box offers the RDS name.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>

#include "app/widgets/radio_group.h"
#include "app/widgets/win_scroll_bar.h"
#include "app/window/band_dialog.h"
#include "app/window/card_choice.h"
#include "app/window/properties_panel.h"
#include "app/window/rds_box.h"
#include "app/window/station_editor.h"
#include "core/receiver/receiver.h"
#include "form_rig.h"
#include "support/fake_radio_device_session.h"

using namespace kelvari;

namespace {

// Two devices present; every one opens; the station sends a service name once asked to.
struct TwoDevices : testing::FakeRadioDeviceSession {
    TwoDevices() : FakeRadioDeviceSession({{"/dev/radio0", "USB FM"}, {"/dev/radio1", ""}}) {}
};

}  // namespace

class RadioDevicePanelTest : public QObject {
    Q_OBJECT
  private slots:
    void theDevicesTakeThePortChoicesPlace();
    void theNameBoxOffersTheRdsName();
    void theStationsRdsTakesTheHowTosPlace();
    void noDeviceIsSaidInTheChoicesPlace();
    void theBandDialogSetsTheRegionAndTheDialFollows();
};

void RadioDevicePanelTest::theDevicesTakeThePortChoicesPlace() {
    FormRig rig;
    TwoDevices devices;
    rig.radioDevices = &devices;
    rig.store.values["FMSystem"] = int32_t(LinuxRadioDevice);
    rig.store.values["RadioDevice"] = std::string("/dev/radio1");
    MainWindow& f = rig.start();
    QCOMPARE(devices.path_, std::string("/dev/radio1"));
    PropertiesPanel* p = f.properties();
    // The choice's items are the families offered: the device's need not be its card number.
    QCOMPARE(p->cardChoice()->buttons()->itemIndex(), offeredIndexOf(LinuxRadioDevice));
    QCOMPARE(p->cardChoice()->buttons()->button(offeredIndexOf(LinuxRadioDevice))->text(),
             QStringLiteral("Linux radio device"));
    QVERIFY(!p->portChoice()->isVisibleTo(p));
    QVERIFY(p->deviceChoice()->isVisibleTo(p));
    QCOMPARE(p->deviceChoice()->currentData().toString(), QStringLiteral("/dev/radio1"));

    // Opening the panel lists the devices afresh, the choice kept.
    const int listed = devices.listings;
    f.showPropertiesPanel();
    QCOMPARE(devices.listings, listed + 1);
    QCOMPARE(p->deviceChoice()->count(), 2);
    QCOMPARE(p->deviceChoice()->itemText(0), QStringLiteral("/dev/radio0 USB FM"));
    QCOMPARE(p->deviceChoice()->currentData().toString(), QStringLiteral("/dev/radio1"));

    // Another device, then applied: stored with the card.
    p->deviceChoice()->setCurrentIndex(0);
    f.receiver().applyProperties();
    QCOMPARE(rig.storedString("RadioDevice"), std::string("/dev/radio0"));
    QCOMPARE(rig.stored("FMSystem"), int32_t(LinuxRadioDevice));
    QCOMPARE(devices.path_, std::string("/dev/radio0"));

    // A card on ports brings the port choice back.
    p->cardChoice()->buttons()->button(offeredIndexOf(Aztech))->click();
    QVERIFY(p->portChoice()->isVisibleTo(p));
    QVERIFY(!p->deviceChoice()->isVisibleTo(p));
}

void RadioDevicePanelTest::theNameBoxOffersTheRdsName() {
    FormRig rig;
    TwoDevices devices;
    rig.radioDevices = &devices;
    rig.store.values["FMSystem"] = int32_t(LinuxRadioDevice);
    MainWindow& f = rig.start();
    f.showEditorPanel();
    f.editor()->nameBox()->clear();
    devices.send(" JAZZ   ");
    f.receiver().trayTick();
    QCOMPARE(f.editor()->nameBox()->placeholderText(), QStringLiteral("JAZZ"));
}

// On a radio device the editor's how-to gives way to the station's RDS: the name (greyed "No
// RDS" until one comes) and the clock, the type with TP and TA, and the text over the lines
// below, each whole within the box; an ISA card brings the how-to back.
void RadioDevicePanelTest::theStationsRdsTakesTheHowTosPlace() {
    FormRig rig;
    TwoDevices devices;
    rig.radioDevices = &devices;
    rig.store.values["FMSystem"] = int32_t(LinuxRadioDevice);
    MainWindow& f = rig.start();
    f.showEditorPanel();
    StationEditor* e = f.editor();
    RdsBox* box = e->rdsBox();
    QVERIFY(box->isVisibleTo(e));
    for (QLabel* l : e->howTo()) QVERIFY(!l->isVisibleTo(e));
    QCOMPARE(box->nameLine()->text(), QStringLiteral("No RDS"));
    QVERIFY(!box->nameLine()->isEnabled());
    QVERIFY(!box->trafficProgrammeMark()->isVisibleTo(box));

    StationRds more;
    more.programmeType = "Light Classics M";  // the longest of the tables' names
    more.trafficProgramme = true;
    more.trafficAnnouncement = false;
    more.clock = 1798149600 + 5 * 60;
    devices.sendMore(more);
    // 64 characters, as long as a radio text gets.
    const std::string text = "Jazz tonight: the late show with the usual suspects from ten...";
    devices.send("WWWWWWWW", text);
    f.receiver().trayTick();
    QCOMPARE(box->nameLine()->text(), QStringLiteral("WWWWWWWW"));
    QVERIFY(box->nameLine()->isEnabled());
    QCOMPARE(box->clockLine()->text(), QString::fromStdString(box->shown().clock));
    QVERIFY(!box->shown().clock.empty());
    QCOMPARE(box->kindLine()->text(), QStringLiteral("Light Classics M"));
    QVERIFY(box->trafficProgrammeMark()->isVisibleTo(box));
    QVERIFY(box->trafficProgrammeMark()->isEnabled());
    QVERIFY(!box->trafficAnnouncementMark()->isEnabled());
    QCOMPARE(box->textLines()->text(), QString::fromStdString(text));
    // Each line fits its place: nothing cut, nothing over the next line or the box's edge.
    for (QLabel* l : {box->nameLine(), box->clockLine(), box->kindLine()})
        QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width(),
                 qPrintable(l->text()));
    QVERIFY(box->textLines()->heightForWidth(box->textLines()->width()) <=
            box->textLines()->height());
    QVERIFY2(box->geometry().bottom() < 104, "above the line on Delete");
    if (const QString keep = qEnvironmentVariable("KELVARI_SCREENSHOT_DIR"); !keep.isEmpty()) {
        QDir().mkpath(keep);
        f.show();
        f.grab().save(keep + QStringLiteral("/editor-rds.png"));
    }

    f.receiver().cardChoiceLeft(Aztech);
    QVERIFY(!box->isVisibleTo(e));
    for (QLabel* l : e->howTo()) QVERIFY(l->isVisibleTo(e));
}

// No device present: the empty drop-down gives way to what is wrong, which fits its place, and
// an apply stores no device.
void RadioDevicePanelTest::noDeviceIsSaidInTheChoicesPlace() {
    FormRig rig;
    testing::FakeRadioDeviceSession none(std::vector<RadioDeviceEntry>{});
    rig.radioDevices = &none;
    rig.store.values["FMSystem"] = int32_t(LinuxRadioDevice);
    MainWindow& f = rig.start();
    f.showPropertiesPanel();
    PropertiesPanel* p = f.properties();
    QVERIFY(!p->deviceChoice()->isVisibleTo(p));
    QLabel* said = p->noDeviceLabel();
    QVERIFY(said->isVisibleTo(p));
    QCOMPARE(said->text(), QStringLiteral("No radio device found:\nno driver loaded"));
    // The longest reason, a node without rights, fits too.
    for (const QString& line : said->text().split(QLatin1Char('\n')) +
                                   QStringList{QStringLiteral("no rights to /dev/radio0")})
        QVERIFY2(said->fontMetrics().horizontalAdvance(line) <= said->width(), qPrintable(line));
    QVERIFY(said->fontMetrics().lineSpacing() * 2 <= said->height());
    if (const QString keep = qEnvironmentVariable("KELVARI_SCREENSHOT_DIR"); !keep.isEmpty()) {
        QDir().mkpath(keep);
        f.show();
        f.grab().save(keep + QStringLiteral("/no-radio-device.png"));
    }
    f.receiver().applyProperties();
    QCOMPARE(rig.store.values.count("RadioDevice"), size_t(0));
    QCOMPARE(rig.stored("FMSystem"), int32_t(LinuxRadioDevice));
}

// The band dialog: the device's bands, the regions as it receives them, the sensitivity; OK
// stores only what changed, and the editor's dial covers the region's band in its steps.
void RadioDevicePanelTest::theBandDialogSetsTheRegionAndTheDialFollows() {
    FormRig rig;
    TwoDevices devices;
    RadioDeviceInfo vivid;
    vivid.lowHz = 520000;
    vivid.highHz = 108000000;
    vivid.bands = {{520000, 1710000, false}, {64000000, 108000000, true}};
    devices.info = vivid;
    rig.radioDevices = &devices;
    rig.store.values["FMSystem"] = int32_t(LinuxRadioDevice);
    rig.store.values["LastFrequency"] = int32_t(101700000);
    MainWindow& f = rig.start();
    f.showPropertiesPanel();
    PropertiesPanel* p = f.properties();
    WinScrollBar* dial = f.editor()->dial();
    QCOMPARE(dial->maximum(), 20500);
    QCOMPARE(dial->singleStep(), 50);
    QVERIFY(p->bandButton()->isVisibleTo(p));
    const auto pressOk = [](BandDialog* d) {
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };

    p->bandButton()->click();
    BandDialog* d = p->bandDialog();
    QVERIFY(d->isVisible());
    QCOMPARE(d->deviceBands()->text(), QStringLiteral("0.52 to 1.71 MHz not FM, 64 to 108 MHz FM"));
    QCOMPARE(d->regionChoice()->count(), 5);
    QCOMPARE(d->regionChoice()->currentText(),
             QStringLiteral("Europe: 87.5 to 108 MHz, 50 kHz steps"));
    QCOMPARE(d->sensitivity()->value(), StationTest::kDefaultSensitivity);
    const size_t writes = rig.store.writeLog.size();
    pressOk(d);
    QVERIFY(!d->isVisible());
    QCOMPARE(rig.store.writeLog.size(), writes);  // nothing changed, nothing stored

    // Japan at 30 %: both stored; the dial's range and steps move, 101.7 MHz to the band's top.
    p->bandButton()->click();
    d->regionChoice()->setCurrentIndex(d->regionChoice()->findData(int(Region::Japan)));
    QCOMPARE(d->regionChoice()->currentText(),
             QStringLiteral("Japan: 76 to 95 MHz, 100 kHz steps"));
    d->sensitivity()->setValue(30);
    pressOk(d);
    QCOMPARE(rig.storedString("Region"), std::string("japan"));
    QCOMPARE(rig.stored("StationSensitivity"), 30);
    QCOMPARE(dial->maximum(), 19000);
    QCOMPARE(dial->singleStep(), 100);
    QCOMPARE(dial->pageStep(), 200);
    QCOMPARE(dial->value(), 19000);
    QCOMPARE(f.editor()->frequencyBox()->text(), QStringLiteral("95000"));
    QCOMPARE(f.receiver().state().Frequency, 95000000u);
    // A move of the dial snaps to the band's steps.
    dial->setValue(1234);
    QCOMPARE(dial->value(), 1200);
    QCOMPARE(f.editor()->frequencyBox()->text(), QStringLiteral("77200"));

    // A stick that tunes only 87.5 to 108 MHz: OIRT offered but not choosable, Japan cut.
    RadioDeviceInfo usb;
    usb.lowHz = 87500000;
    usb.highHz = 108000000;
    devices.info = usb;
    d->refresh();
    QCOMPARE(d->deviceBands()->text(), QStringLiteral("87.5 to 108 MHz"));
    auto* items = qobject_cast<QStandardItemModel*>(d->regionChoice()->model());
    const int oirt = d->regionChoice()->findData(int(Region::Oirt));
    const int japan = d->regionChoice()->findData(int(Region::Japan));
    QCOMPARE(d->regionChoice()->itemText(oirt), QStringLiteral("OIRT: not received"));
    QVERIFY(!items->item(oirt)->isEnabled());
    QCOMPARE(d->regionChoice()->itemText(japan),
             QStringLiteral("Japan: 87.5 to 95 MHz, 100 kHz steps"));
    // One that receives only OIRT: the region stored stays choosable, so OK keeps it.
    devices.info->lowHz = 64000000;
    devices.info->highHz = 74000000;
    d->refresh();
    QCOMPARE(d->regionChoice()->currentIndex(), japan);
    QVERIFY(items->item(japan)->isEnabled());
    QVERIFY(!items->item(d->regionChoice()->findData(int(Region::Europe)))->isEnabled());
    QVERIFY(items->item(oirt)->isEnabled());

    // Started in OIRT before the window is made: its dial is made on that band.
    FormRig oirtRig;
    TwoDevices oirtDevices;
    oirtDevices.info = vivid;
    oirtRig.radioDevices = &oirtDevices;
    oirtRig.store.values["FMSystem"] = int32_t(LinuxRadioDevice);
    oirtRig.store.values["Region"] = std::string("oirt");
    oirtRig.store.values["LastFrequency"] = int32_t(65850000);
    MainWindow& o = oirtRig.start();
    QVERIFY(!o.isBuilt());
    QCOMPARE(o.editor()->dial()->maximum(), 8200);
    QCOMPARE(o.editor()->dial()->singleStep(), 50);
    QCOMPARE(o.editor()->dial()->value(), 50);
    QCOMPARE(o.editor()->frequencyBox()->text(), QStringLiteral("65850"));

    if (const QString keep = qEnvironmentVariable("KELVARI_SCREENSHOT_DIR"); !keep.isEmpty()) {
        QDir().mkpath(keep);
        f.show();
        f.grab().save(keep + QStringLiteral("/radio-device-properties.png"));
        d->grab().save(keep + QStringLiteral("/band-dialog.png"));
        f.showEditorPanel();
        f.grab().save(keep + QStringLiteral("/radio-device-editor-japan.png"));
    }
}

QTEST_MAIN(RadioDevicePanelTest)
#include "radio_device_panel_test.moc"
