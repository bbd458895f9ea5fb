// The players' way to the receiver: actions that come while the start-up runs wait and run in
// order, and every change the players see, whoever made it, is told once per handler.
#include "core/receiver/receiver_player.h"

#include <QDBusObjectPath>
#include <QTest>
#include <functional>
#include <utility>

#include "app/desktop/mpris.h"
#include "core/receiver/receiver.h"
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

// Counts what the receiver tells its listeners.
struct ChangesTold {
    int count = 0;
    void listen(Receiver& receiver) {
        receiver.addChangeListener([this] { ++count; });
    }
    // True when told since the last look, and forgets it.
    bool take() { return std::exchange(count, 0) > 0; }
};

}  // namespace

class ReceiverPlayerTest : public QObject {
    Q_OBJECT
  private slots:
    void actionsDuringTheStartUpRunInOrderOnceItIsThrough() {
        FormRig rig;
        rig.putStation(3, "Three", 95000000, 1);
        rig.putStation(7, "Seven", 99000000, 1);
        // While the start-up's access message is open.
        rig.accessGranted = false;
        rig.duringAccessMessage = [&rig] {
            ReceiverPlayer early(*rig.receiver);
            early.setVolume(9);
            early.chooseStation(7);
            early.previousStation();
            early.mute();
        };
        rig.start();
        ReceiverPlayer player(*rig.receiver);
        const RadioState& s = rig.form->receiver().state();
        QTRY_VERIFY(rig.form->receiver().muted());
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

    void changesMadeInTheWindowAreToldOncePerHandler() {
        FormRig rig;
        rig.putStation(2, "Two", 98500000, 1);
        rig.start();
        ReceiverPlayer player(*rig.receiver);
        ChangesTold changed;
        changed.listen(*rig.receiver);

        // Each change the window shows is told, whatever control made it.
        const std::pair<const char*, std::function<void()>> changes[] = {
            {"dial", [&] { rig.form->editor()->dial()->setValue(dialPositionFor(101700000)); }},
            {"volume slider", [&] { rig.form->properties()->volumeSlider()->setValue(12); }},
            {"tray click",
             [&] { rig.form->tray()->icon()->handleActivation(QSystemTrayIcon::Trigger); }},
        };
        for (const auto& [what, change] : changes) {
            change();
            QVERIFY2(changed.count == 1, what);
            changed.count = 0;
        }
        PlayerStatus shown = player.status();
        QCOMPARE(shown.frequency, 101700000u);
        QCOMPARE(shown.title, std::string("101.7 MHz"));
        QCOMPARE(shown.volume, 12);
        QVERIFY(shown.muted);

        // A handler that changes several things (a tune from the tray's station item moves the
        // dial, the mark and the mute): told once. Nothing changed: told nothing.
        rig.form->tray()->icon()->handleActivation(QSystemTrayIcon::Trigger);  // unmuted again
        changed.count = 0;
        rig.form->receiver().setVolume(12);
        QCOMPARE(changed.count, 0);

        // The tray menu's station: its name, and a track of its own.
        rig.form->tray()->stationItem(2)->trigger();
        QCOMPARE(changed.count, 1);
        changed.count = 0;
        shown = player.status();
        QCOMPARE(shown.title, std::string("Two"));
        const QVariantMap metadata = MprisService::metadataOf(shown);
        QCOMPARE(metadata.value("mpris:trackid").value<QDBusObjectPath>().path(),
                 QString("/org/kelvari/Kelvari/station/2"));
        QCOMPARE(metadata.value("xesam:title").toString(), QString("Two"));

        // The last station deleted and one saved again: Next and Previous go and come back.
        QVERIFY(player.status().anyStationStored);
        const auto storeThroughTheEditor = [&](const char* button) {
            changed.count = 0;
            rig.form->editor()->slotArrows()->setPosition(2);
            rig.form->editor()->nameBox()->setText("Two");
            (QString(button) == "delete" ? rig.form->editor()->deleteButton()
                                         : rig.form->editor()->saveButton())
                ->click();
            return changed.take();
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
        ReceiverPlayer player(*rig.receiver);
        ChangesTold changed;
        changed.listen(*rig.receiver);
        QVariantMap metadata = MprisService::metadataOf(player.status());
        QVERIFY(!metadata.contains("xesam:artist"));
        QVERIFY(!metadata.contains("xesam:comment"));

        station.send("KELVARI ", "Late show: Monk   ");
        rig.form->receiver().trayTick();
        QVERIFY(changed.take());
        metadata = MprisService::metadataOf(player.status());
        QCOMPARE(metadata.value("xesam:title").toString(), QString("101.7 MHz"));
        QCOMPARE(stringsOf(metadata, "xesam:artist"), QStringList{"KELVARI"});
        QCOMPARE(stringsOf(metadata, "xesam:comment"), QStringList{"Late show: Monk"});

        // A new text alone is a change; the same RDS again is none.
        changed.count = 0;
        station.send("KELVARI ", "Next: the news");
        rig.form->receiver().trayTick();
        QVERIFY(changed.take());
        QCOMPARE(stringsOf(MprisService::metadataOf(player.status()), "xesam:comment"),
                 QStringList{"Next: the news"});
        changed.count = 0;
        station.send("KELVARI ", "Next: the news");
        rig.form->receiver().trayTick();
        QCOMPARE(changed.count, 0);

        // RadioText+ tags a song: its artist and title, told as a change of their own.
        station.song_ = {"Miles Davis", "So What"};
        station.send("KELVARI ", "Now: Miles Davis - So What");
        rig.form->receiver().trayTick();
        QVERIFY(changed.take());
        metadata = MprisService::metadataOf(player.status());
        QCOMPARE(metadata.value("xesam:title").toString(), QString("So What"));
        QCOMPARE(stringsOf(metadata, "xesam:artist"), QStringList{"Miles Davis"});
        station.song_ = {};
        station.send("KELVARI ", "Next: the news");
        rig.form->receiver().trayTick();
        QVERIFY(changed.take());
        QCOMPARE(MprisService::metadataOf(player.status()).value("xesam:title").toString(),
                 QString("101.7 MHz"));

        // A stored station keeps its name as the title beside what it sends; then it stops.
        rig.form->tray()->stationItem(4)->trigger();
        station.send("JAZZ", "");
        rig.form->receiver().trayTick();
        QTRY_COMPARE(MprisService::metadataOf(player.status()).value("xesam:title").toString(),
                     QString("Jazz"));
        metadata = MprisService::metadataOf(player.status());
        QCOMPARE(stringsOf(metadata, "xesam:artist"), QStringList{"JAZZ"});
        QVERIFY(!metadata.contains("xesam:comment"));
        changed.count = 0;
        station.send("", "");
        rig.form->receiver().trayTick();
        QVERIFY(changed.take());
        QVERIFY(!MprisService::metadataOf(player.status()).contains("xesam:artist"));
    }
};

QTEST_MAIN(ReceiverPlayerTest)
#include "receiver_player_test.moc"
