// The properties panel with the Linux radio device family: the port choice gives way to the
// devices present, and the station editor's empty name box offers the RDS name.
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "app/widgets/radio_group.h"
#include "app/window/card_choice.h"
#include "app/window/properties_panel.h"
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
    void noDeviceIsSaidInTheChoicesPlace();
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

QTEST_MAIN(RadioDevicePanelTest)
#include "radio_device_panel_test.moc"
