// The players' way to the receiver: actions that come before the window wait and run in order,
// and every change the window shows, whoever made it, is told once per turn of the event loop.
#include "app/desktop/player_bridge.h"

#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <utility>

#include "app/desktop/mpris.h"
#include "form_rig.h"
#include "support/fake_radio_device_session.h"

using namespace kelvari;

namespace {

// One radio device that opens, with whatever RDS the test makes the station send.
struct SendingStation : testing::FakeRadioDeviceSession {
    SendingStation()
        : FakeRadioDeviceSession(std::vector<RadioDeviceEntry>{{"/dev/radio0", "USB FM"}}) {}
};

QStringList stringsOf(const QVariantMap& metadata, const char* key) {
    return metadata.value(QString::fromLatin1(key)).toStringList();
}

}  // namespace

class PlayerBridgeTest : public QObject {
    Q_OBJECT
  private slots:
    void actionsBeforeTheWindowRunInOrderOnceItExists() {
        FormRig rig;
        rig.putStation(3, "Three", 95000000, 1);
        rig.putStation(7, "Seven", 99000000, 1);
        PlayerBridge player;
        player.setVolume(9);
        player.chooseStation(7);
        player.previousStation();
        player.mute();
        rig.start();
        player.setWindow(rig.form.get());
        const RadioState& s = rig.form->receiver().state();
        QCOMPARE(s.VolumePosition, 9);
        QCOMPARE(rig.form->properties()->volumeSlider()->value(), 9);
        QCOMPARE(s.CurrentStation, 3);
        QCOMPARE(s.Frequency, 95000000u);
        QVERIFY(rig.form->receiver().muted());
        const PlayerStatus shown = player.status();
        QCOMPARE(shown.title, std::string("Three"));
        QCOMPARE(shown.station, 3);
        QVERIFY(shown.muted);
        QVERIFY(player.isStationStored(7));
        QVERIFY(!player.isStationStored(8));

        // Raise: the window, on the panel it showed last.
        rig.form->showPropertiesPanel();
        rig.form->hide();
        player.showWindow();
        QVERIFY(rig.form->isVisible());
        QVERIFY(rig.form->properties()->isVisible());
    }

    void changesMadeInTheWindowAreToldOncePerTurn() {
        FormRig rig;
        rig.putStation(2, "Two", 98500000, 1);
        rig.start();
        PlayerBridge player;
        player.setWindow(rig.form.get());
        QSignalSpy changed(&player, &PlayerBridge::changed);
        QTRY_COMPARE(changed.count(), 1);  // the first look, once the window is there
        changed.clear();

        // Each change the window shows is told, whatever control made it.
        const std::pair<const char*, std::function<void()>> changes[] = {
            {"dial", [&] { rig.form->editor()->dial()->setValue(dialPositionFor(101700000)); }},
            {"volume slider", [&] { rig.form->properties()->volumeSlider()->setValue(12); }},
            {"tray click",
             [&] { rig.form->tray()->icon()->handleActivation(QSystemTrayIcon::Trigger); }},
        };
        for (const auto& [what, change] : changes) {
            change();
            QVERIFY2(changed.wait(1000), what);
            QCOMPARE(changed.count(), 1);
            changed.clear();
        }
        PlayerStatus shown = player.status();
        QCOMPARE(shown.frequency, 101700000u);
        QCOMPARE(shown.title, std::string("101.7 MHz"));
        QCOMPARE(shown.volume, 12);
        QVERIFY(shown.muted);

        // Many in one handler's turn: told once.
        rig.form->editor()->dial()->setValue(dialPositionFor(99000000));
        rig.form->properties()->volumeSlider()->setValue(3);
        rig.form->tray()->icon()->handleActivation(QSystemTrayIcon::Trigger);
        QCOMPARE(changed.count(), 0);
        QTRY_COMPARE(changed.count(), 1);
        QTest::qWait(20);
        QCOMPARE(changed.count(), 1);
        changed.clear();

        // The tray menu's station: its name, and a track of its own.
        changed.clear();
        rig.form->tray()->stationItem(2)->trigger();
        QVERIFY(changed.wait(1000));
        shown = player.status();
        QCOMPARE(shown.title, std::string("Two"));
        const QVariantMap metadata = MprisService::metadataOf(shown);
        QCOMPARE(metadata.value("mpris:trackid").value<QDBusObjectPath>().path(),
                 QString("/org/kelvari/Kelvari/station/2"));
        QCOMPARE(metadata.value("xesam:title").toString(), QString("Two"));

        // The last station deleted and one saved again: Next and Previous go and come back.
        QVERIFY(player.status().anyStationStored);
        const auto storeThroughTheEditor = [&](const char* button) {
            changed.clear();
            rig.form->editor()->slotArrows()->setPosition(2);
            rig.form->editor()->nameBox()->setText("Two");
            (QString(button) == "delete" ? rig.form->editor()->deleteButton()
                                         : rig.form->editor()->saveButton())
                ->click();
            return changed.wait(1000);
        };
        QVERIFY(storeThroughTheEditor("delete"));
        QVERIFY(!player.status().anyStationStored);
        QVERIFY(storeThroughTheEditor("save"));
        QVERIFY(player.status().anyStationStored);
    }

    // With RDS: the service name as the artist, the radio text as the comment, the title still
    // the station or the frequency; each change told, and none left once it stops.
    void rdsIsInTheMetadataAndEachChangeIsTold() {
        FormRig rig;
        SendingStation station;
        rig.radioDevices = &station;
        rig.store.values["FMSystem"] = int32_t(LinuxRadioDevice);
        rig.store.values["LastFrequency"] = int32_t(101700000);
        rig.putStation(4, "Jazz", 99000000, 1);
        rig.start();
        PlayerBridge player;
        player.setWindow(rig.form.get());
        QSignalSpy changed(&player, &PlayerBridge::changed);
        QTRY_COMPARE(changed.count(), 1);
        changed.clear();
        QVariantMap metadata = MprisService::metadataOf(player.status());
        QVERIFY(!metadata.contains("xesam:artist"));
        QVERIFY(!metadata.contains("xesam:comment"));

        station.send("KELVARI ", "Late show: Monk   ");
        rig.form->receiver().trayTick();
        QVERIFY(changed.wait(1000));
        metadata = MprisService::metadataOf(player.status());
        QCOMPARE(metadata.value("xesam:title").toString(), QString("101.7 MHz"));
        QCOMPARE(stringsOf(metadata, "xesam:artist"), QStringList{"KELVARI"});
        QCOMPARE(stringsOf(metadata, "xesam:comment"), QStringList{"Late show: Monk"});

        // A new text alone is a change; the same RDS again is none.
        changed.clear();
        station.send("KELVARI ", "Next: the news");
        rig.form->receiver().trayTick();
        QVERIFY(changed.wait(1000));
        QCOMPARE(stringsOf(MprisService::metadataOf(player.status()), "xesam:comment"),
                 QStringList{"Next: the news"});
        changed.clear();
        station.send("KELVARI ", "Next: the news");
        rig.form->receiver().trayTick();
        QTest::qWait(20);
        QCOMPARE(changed.count(), 0);

        // A stored station keeps its name as the title beside what it sends; then it stops.
        rig.form->tray()->stationItem(4)->trigger();
        station.send("JAZZ", "");
        rig.form->receiver().trayTick();
        QTRY_COMPARE(MprisService::metadataOf(player.status()).value("xesam:title").toString(),
                     QString("Jazz"));
        metadata = MprisService::metadataOf(player.status());
        QCOMPARE(stringsOf(metadata, "xesam:artist"), QStringList{"JAZZ"});
        QVERIFY(!metadata.contains("xesam:comment"));
        changed.clear();
        station.send("", "");
        rig.form->receiver().trayTick();
        QVERIFY(changed.wait(1000));
        QVERIFY(!MprisService::metadataOf(player.status()).contains("xesam:artist"));
    }
};

QTEST_MAIN(PlayerBridgeTest)
#include "player_bridge_test.moc"
