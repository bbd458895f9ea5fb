// The receiver with the Linux radio device family chosen, over a stand-in for the devices: the
// stored device, its message, the RDS name in the tray hint and the name box, and the choice.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include "core/receiver/receiver.h"
#include "core/receiver/receiver_player.h"
#include "core/settings.h"
#include "support/fake_radio_device_session.h"
#ifdef __linux__
#include "support/fake_radio_device.h"
#endif
#include "support/fake_receiver_view.h"
#include "support/fake_sound_system.h"
#include "support/posted_calls.h"

namespace kelvari {
namespace {

using testing::ReceiverRig;

using FakeDevices = testing::FakeRadioDeviceSession;

struct DeviceRig : ReceiverRig {
    FakeDevices devices;
    DeviceRig() {
        radioDevices = &devices;
        store.values[kFMSystem] = int32_t(LinuxRadioDevice);
        putStation(1, "Jazz", 98500000, 1);
        store.values[kLastStantion] = 1;
        store.values[kLastFrequency] = 98500000;  // stored together when the station is chosen
    }
};

TEST(ReceiverRadioDevice, StartsOnTheStoredDeviceAndShowsTheDevicesPresent) {
    DeviceRig rig;
    rig.store.values[kRadioDevice] = std::string("/dev/radio1");
    rig.start();
    EXPECT_EQ(rig.devices.used, (std::vector<std::string>{"/dev/radio1"}));
    EXPECT_EQ(rig.view.properties.radioDevice, "/dev/radio1");
    EXPECT_EQ(rig.view.radioDevices.size(), 2u);
    // The device's item where it is built; elsewhere the choice shows the item before it.
    EXPECT_EQ(rig.view.properties.cardChoice, offeredCard(offeredIndexOf(LinuxRadioDevice)));
    EXPECT_TRUE(rig.view.errors.empty());
    EXPECT_EQ(rig.view.trayHint, "Jazz");
    EXPECT_TRUE(rig.bus.events().empty()) << "no port is touched";

    // An older file with Card 5 and no device: the first one present.
    DeviceRig older;
    older.start();
    EXPECT_EQ(older.devices.used, (std::vector<std::string>{"/dev/radio0"}));
    EXPECT_EQ(older.store.values.count(kRadioDevice), 0u) << "nothing is written for it";
}

// No device present: no box naming a device the user never saw, nothing stored for it, the
// muted picture while playing, and a scan refused at once with the reason.
TEST(ReceiverRadioDevice, NoDevicePresentIsSaidNeverMadeUpAndNeverScanned) {
    DeviceRig rig;
    rig.devices.present.clear();
    Receiver& r = rig.start();
    EXPECT_TRUE(rig.devices.used.empty()) << "no device made up";
    EXPECT_TRUE(rig.view.errors.empty());
    EXPECT_EQ(rig.view.properties.radioDevice, "");
    EXPECT_EQ(rig.view.trayHint, "Jazz - No radio device found: no driver loaded");
    r.trayTick();
    EXPECT_EQ(rig.view.trayPicture, 1) << "not the playing picture";
    EXPECT_FALSE(r.muted()) << "the mute mark stays the user's";

    r.scanUpClicked();
    EXPECT_FALSE(r.scan().samplerRunning());
    EXPECT_TRUE(rig.view.scanButtonsEnabled);
    EXPECT_EQ(rig.view.errors,
              (std::vector<std::string>{"No scan: No radio device found: no driver loaded"}));

    r.applyProperties();
    EXPECT_EQ(rig.store.values.count(kRadioDevice), 0u) << "nothing the user did not choose";
#ifdef __linux__
    // Elsewhere the family has no driver, and the stored card gives way to the default.
    EXPECT_EQ(rig.stored(kFMSystem), LinuxRadioDevice);
#endif

    // Plugged in and chosen: played, and the icon plays again.
    rig.devices.present = {{"/dev/radio0", "USB FM"}};
    r.listRadioDevices();
    r.radioDeviceChoiceLeft("/dev/radio0");
    r.trayTick();
    EXPECT_NE(rig.view.trayPicture, 1);
    EXPECT_EQ(rig.view.trayHint, "Jazz");
}

// A device unplugged during a scan ends it with its message, and one that stays missing
// refuses the next.
TEST(ReceiverRadioDevice, AScanOnAMissingDeviceEndsAtOnceWithItsMessage) {
    DeviceRig rig;
    Receiver& r = rig.start();
    const std::string gone =
        "/dev/radio0: No such device (the receiver was unplugged or its "
        "driver unloaded)";
    rig.devices.setError(gone);
    r.scanDownClicked();
    EXPECT_FALSE(r.scan().samplerRunning());
    EXPECT_EQ(rig.view.errors, (std::vector<std::string>{"No scan: " + gone}));
    r.trayTick();
    EXPECT_EQ(rig.view.trayPicture, 1);
}

// Why none can be chosen, in the choice's place.
TEST(ReceiverRadioDevice, NoRadioDeviceTextSaysWhy) {
    const struct {
        std::vector<RadioDeviceEntry> present;
        std::string text;
    } cases[] = {
        {{}, "No radio device found:\nno driver loaded"},
        {{{"/dev/radio0", "", "/dev/radio0: Permission denied (join the group 'video' ...)"}},
         "No radio device found:\nno rights to /dev/radio0"},
        {{{"/dev/radio0", "", "/dev/radio0 is not a radio device"}},
         "No radio device found:\n/dev/radio0 is not a radio device"},
        {{{"/dev/radio0", "", "/dev/radio0: Permission denied"}, {"/dev/radio1", "USB FM", ""}},
         ""},
    };
    for (const auto& c : cases) EXPECT_EQ(noRadioDeviceText(c.present), c.text);
}

TEST(ReceiverRadioDevice, ADeviceThatFailsSaysSoInABoxThenInTheTrayHint) {
    DeviceRig rig;
    rig.store.values[kRadioDevice] = std::string("/dev/radio0");
    rig.devices.failWith = "/dev/radio0: Permission denied (join the group 'video' ...)";
    Receiver& r = rig.start();
    EXPECT_EQ(rig.view.errors, (std::vector<std::string>{rig.devices.failWith}));
    EXPECT_EQ(rig.view.trayHint, "Jazz - " + rig.devices.failWith);
    // Back again (a receiver plugged in): the hint says the station alone.
    rig.devices.setError({});
    r.trayTick();
    EXPECT_EQ(rig.view.trayHint, "Jazz");
    EXPECT_EQ(rig.view.errors.size(), 1u) << "the box comes once";
    EXPECT_EQ(rig.storedString(kRadioDevice), "/dev/radio0") << "settings stay as they were";
    EXPECT_EQ(rig.stored(kFMSystem), LinuxRadioDevice);

    // Chosen in the panel: the same box, then the hint; the file keeps the device that works.
    const size_t operations = rig.operationCount();
    rig.devices.failWith = "/dev/radio1: Device or resource busy";
    r.radioDeviceChoiceLeft("/dev/radio1");
    EXPECT_EQ(rig.view.errors.back(), rig.devices.failWith);
    EXPECT_EQ(rig.view.errors.size(), 2u);
    EXPECT_EQ(rig.view.trayHint, "Jazz - " + rig.devices.failWith);
    EXPECT_EQ(rig.operationCount(), operations) << "nothing sent to a device that failed";
    EXPECT_EQ(rig.storedString(kRadioDevice), "/dev/radio0");
}

TEST(ReceiverRadioDevice, TheRdsNameFollowsTheStationInTheHintAndTheNameBox) {
    DeviceRig rig;
    Receiver& r = rig.start();
    const int changes = rig.devices.stationChanges;
    rig.devices.send("JAZZ FM ");
    r.trayTick();
    EXPECT_EQ(rig.view.trayHint, "Jazz - JAZZ FM");
    EXPECT_EQ(rig.view.nameSuggestion, "JAZZ FM");
    // Save with the name box empty stores the name offered.
    rig.view.setEditorSlot(2);
    rig.view.nameBox.clear();
    r.saveClicked();
    EXPECT_EQ(rig.storedString(StationTable::nameValue(2)), "JAZZ FM");
    // A typed name wins.
    rig.view.nameBox = "Mine";
    r.saveClicked();
    EXPECT_EQ(rig.storedString(StationTable::nameValue(2)), "Mine");
    // A new frequency: the old station's RDS is forgotten.
    rig.view.setDialPosition(dialPositionFor(101000000));
    r.trayTick();
    EXPECT_GT(rig.devices.stationChanges, changes);
    rig.devices.send("");
    r.trayTick();
    EXPECT_EQ(rig.view.nameSuggestion, "");
    // Off the station chosen, the hint names the frequency the service name comes from.
    EXPECT_EQ(rig.view.trayHint, "101.0 MHz");
    rig.devices.send("ROCK");
    r.trayTick();
    EXPECT_EQ(rig.view.trayHint, "101.0 MHz - ROCK");
    rig.view.setDialPosition(dialPositionFor(98500000));
    EXPECT_EQ(rig.view.trayHint, "Jazz - ROCK") << "back on the station chosen: its name";
}

// A name scrolling through fragments is shown as it comes but never offered as a preset's
// name; the radio text goes on the hint's second line.
TEST(ReceiverRadioDevice, AScrollingNameIsShownNotOfferedAndTheTextGoesUnderIt) {
    DeviceRig rig;
    Receiver& r = rig.start();
    rig.devices.scrolls = true;
    rig.devices.send("Now on  ", "Miles Davis - So What");
    r.trayTick();
    EXPECT_EQ(rig.view.trayHint, "Jazz - Now on\nMiles Davis - So What");
    EXPECT_EQ(rig.view.nameSuggestion, "");
    rig.devices.scrolls = false;
    rig.devices.send("JAZZ FM ", "Miles Davis - So What");
    r.trayTick();
    EXPECT_EQ(rig.view.nameSuggestion, "JAZZ FM");
}

// The window's RDS box gets everything the station sends as it arrives, an empty one on a
// device that has sent nothing yet, and none once an ISA card is chosen.
TEST(ReceiverRadioDevice, TheWindowShowsTheStationsRdsAsItArrives) {
    DeviceRig rig;
    Receiver& r = rig.start();
    ASSERT_TRUE(rig.view.stationRds);
    EXPECT_TRUE(rig.view.stationRds->empty());
    StationRds more;
    more.programmeType = "Jazz Music";
    more.trafficProgramme = true;
    more.trafficAnnouncement = false;
    more.clock = 1798149600;
    rig.devices.sendMore(more);
    rig.devices.send("JAZZ FM ", "Late show   ");
    r.trayTick();
    StationRds expected = more;
    expected.name = "JAZZ FM";
    expected.radioText = "Late show";
    EXPECT_EQ(rig.view.stationRds, expected);
    rig.devices.sendMore({});
    rig.devices.send("");
    r.trayTick();
    ASSERT_TRUE(rig.view.stationRds);
    EXPECT_TRUE(rig.view.stationRds->empty()) << "a new station: nothing of the old one's";
    r.cardChoiceLeft(0);
    EXPECT_FALSE(rig.view.stationRds);
}

// The players are told the service name and the radio text once per change, padding off, and
// that there is none once another family is chosen.
TEST(ReceiverRadioDevice, ThePlayersAreToldWhatRdsSendsOncePerChange) {
    DeviceRig rig;
    Receiver& r = rig.start();
    using Shown = std::vector<std::pair<std::string, std::string>>;
    Shown told;  // what the players saw of RDS at each change they were told of
    r.addChangeListener([&] { told.emplace_back(r.rdsName(), r.rdsText()); });
    rig.devices.send("JAZZ FM ", "Late show   ");
    r.trayTick();
    r.trayTick();
    rig.devices.send("JAZZ FM ", "Late show: Monk");
    r.trayTick();
    rig.devices.send("JAZZ FM ", "Late show: Monk");  // sent again, the same
    r.trayTick();
    EXPECT_EQ(told, (Shown{{"JAZZ FM", "Late show"}, {"JAZZ FM", "Late show: Monk"}}));
    EXPECT_EQ(r.rdsName(), "JAZZ FM");
    EXPECT_EQ(r.rdsText(), "Late show: Monk");
    told.clear();
    r.cardChoiceLeft(0);
    EXPECT_EQ(told, (Shown{{"", ""}}));
    EXPECT_EQ(r.rdsText(), "");
}

TEST(ReceiverRadioDevice, ChoosingAndLeavingTheFamilyAndApplyingStoresTheDevice) {
    ReceiverRig rig;
    FakeDevices devices;
    rig.radioDevices = &devices;
    Receiver& r = rig.start();
    EXPECT_TRUE(devices.used.empty()) << "an ISA card never opens a device";
    EXPECT_EQ(rig.view.nameSuggestion, "");

    r.listRadioDevices();
    EXPECT_EQ(rig.view.radioDevices.size(), 2u);
    rig.view.properties.cardChoice = LinuxRadioDevice;
    rig.view.properties.radioDevice = "/dev/radio1";
    r.cardChoiceLeft(LinuxRadioDevice);
    EXPECT_EQ(devices.used, (std::vector<std::string>{"/dev/radio1"}));
    rig.view.properties.radioDevice = "/dev/radio0";
    r.radioDeviceChoiceLeft("/dev/radio0");
    r.applyProperties();
    EXPECT_EQ(devices.used, (std::vector<std::string>{"/dev/radio1", "/dev/radio0"}));
    EXPECT_EQ(rig.stored(kFMSystem), LinuxRadioDevice);
    EXPECT_EQ(rig.storedString(kRadioDevice), "/dev/radio0");

    // Back to a card on ports: the device is let go.
    rig.view.properties.cardChoice = Aztech;
    r.cardChoiceLeft(Aztech);
    EXPECT_EQ(devices.releases, 1);
    r.applyProperties();
    EXPECT_EQ(rig.stored(kFMSystem), Aztech);
}

// Forwarding left automatic: the chosen device's own sound card; the ISA cards have none.
TEST(ReceiverRadioDevice, ForwardingComesBackWithAnUnpluggedReceiver) {
    FakeSoundWorld world;
    world.readTakes = std::chrono::milliseconds(1);
    FakeSoundSystem sound(world);
    testing::PostedCalls posted;
    bool plugged = true;
    DeviceRig rig;
    rig.store.values[kRadioDevice] = std::string("/dev/radio1");
    rig.moreDeps = [&](ReceiverDeps& d) {
        d.soundSystem = &sound;
        d.postFromAnyThread = posted.post();
        d.radioDeviceSoundSource = [&](const std::string&) -> std::optional<std::string> {
            if (plugged) return "plughw:CARD=Radio,DEV=0";
            return std::nullopt;
        };
    };
    Receiver& r = rig.start();
    ASSERT_TRUE(r.sound().forwarding());

    // Pulled out: the sound card goes with the radio node.
    {
        std::lock_guard lock(world.mutex);
        world.captureVanishesAt = world.reads + 1;
    }
    plugged = false;
    rig.devices.setError("/dev/radio1: the device was unplugged");
    // Its end reaches the receiver through the event loop, with the reason shown.
    ASSERT_TRUE(posted.runUntil([&] { return !rig.view.soundMessages.empty(); }));
    EXPECT_FALSE(r.sound().forwarding());
    r.trayTick();

    // Plugged in again: the device reopens, and its sound is forwarded again by itself.
    {
        std::lock_guard lock(world.mutex);
        world.captureVanishesAt = 1000000;
    }
    plugged = true;
    rig.devices.setError({});
    r.trayTick();
    EXPECT_TRUE(r.sound().forwarding());
    EXPECT_EQ(r.sound().route().source, "plughw:CARD=Radio,DEV=0");

    // Muted when it comes back: it stays quiet until unmuted.
    r.mute();
    rig.devices.setError("/dev/radio1: the device was unplugged");
    r.trayTick();
    rig.devices.setError({});
    r.trayTick();
    EXPECT_FALSE(r.sound().forwarding());
    rig.receiver.reset();  // before the fake devices go
}

TEST(ReceiverRadioDevice, TheAutomaticSoundSourceIsTheDevicesOwnCard) {
    FakeSoundWorld world;
    FakeSoundSystem sound(world);
    std::vector<std::string> lookedUp;
    DeviceRig rig;
    rig.store.values[kRadioDevice] = std::string("/dev/radio1");
    rig.moreDeps = [&](ReceiverDeps& d) {
        d.soundSystem = &sound;
        d.postFromAnyThread = [](std::function<void()>) {};
        d.radioDeviceSoundSource = [&](const std::string& node) -> std::optional<std::string> {
            lookedUp.push_back(node);
            if (node == "/dev/radio1") return "plughw:CARD=Radio,DEV=0";
            return std::nullopt;
        };
    };
    Receiver& r = rig.start();
    EXPECT_EQ(r.sound().route(), (SoundRoute{"plughw:CARD=Radio,DEV=0", "default"}));
    EXPECT_TRUE(r.sound().forwarding());
    EXPECT_EQ(lookedUp.back(), "/dev/radio1");
    // Another device, without a card of its own: nothing to forward.
    r.radioDeviceChoiceLeft("/dev/radio0");
    EXPECT_EQ(r.sound().route().source, std::nullopt);
    // An ISA card: its sound comes on a cable.
    r.radioDeviceChoiceLeft("/dev/radio1");
    r.cardChoiceLeft(Aztech);
    EXPECT_EQ(r.sound().route().source, std::nullopt);
    EXPECT_FALSE(r.sound().forwarding());
    r.cardChoiceLeft(LinuxRadioDevice);
    EXPECT_EQ(r.sound().route().source, "plughw:CARD=Radio,DEV=0");
    rig.receiver.reset();  // before the fake devices go
}

// Find all stations: the pass runs in the background, its stations fill the free slots in
// frequency order (named by RDS or by frequency), and a failed pass leaves the presets alone.
TEST(ReceiverRadioDevice, FindAllStationsFillsTheFreeSlotsInTheBackground) {
    testing::PostedCalls posted;
    DeviceRig rig;
    rig.moreDeps = [&](ReceiverDeps& d) { d.postFromAnyThread = posted.post(); };
    Receiver& r = rig.start();
    FoundStation kiss{104300000, {31428, true, 0}, "KISS"};
    FoundStation jazz{98500000, {65535, true, 0}, "JAZZ FM"};  // slot 1 has it already
    FoundStation quiet{88100000, {30000, false, 0}, ""};
    rig.devices.findReport.stations = {quiet, jazz, kiss};
    std::mutex hold;
    hold.lock();
    rig.devices.findStarted = [&] { std::lock_guard wait(hold); };
    const ActionOutcome began = r.findStationsAsked();
    EXPECT_EQ(began.state, ActionOutcome::State::Done);
    EXPECT_EQ(began.message, "Finding the stations on /dev/radio0");
    EXPECT_TRUE(r.findingStations());
    EXPECT_EQ(r.findStationsAsked().message, "Kelvari is finding the stations already");
    hold.unlock();
    ASSERT_TRUE(posted.runUntil([&] { return !rig.view.stationsFound.empty(); }));
    EXPECT_EQ(rig.view.stationsFound.back(),
              "Found 3 stations: 2 stored in slots 2 to 3, 1 stored already (scan)");
    EXPECT_EQ(rig.storedString(StationTable::nameValue(2)), "88.1 MHz");
    EXPECT_EQ(rig.storedString(StationTable::nameValue(3)), "KISS");
    EXPECT_EQ(rig.storedString(StationTable::nameValue(1)), "Jazz") << "a named slot stays";

    // Unplugged during the pass: the message, and nothing stored.
    rig.devices.findReport = {};
    rig.devices.findReport.stations = {{106000000, {65535, true, 0}, "NEW"}};
    rig.devices.findReport.error = "/dev/radio0: No such device";
    r.findStations();
    ASSERT_TRUE(posted.runUntil([&] { return !rig.view.errors.empty(); }));
    EXPECT_EQ(rig.view.errors.back(),
              "Find all stations ended: /dev/radio0: No such device. The presets are as they "
              "were.");
    EXPECT_EQ(rig.store.values.count(StationTable::nameValue(4)), 0u);

    // An ISA card: refused with the reason, shown from the tray's item.
    r.cardChoiceLeft(0);
    const size_t errors = rig.view.errors.size();
    r.findStations();
    ASSERT_EQ(rig.view.errors.size(), errors + 1);
    EXPECT_EQ(rig.view.errors.back(),
              "Find all stations works on a radio device; an ISA card finds the next station "
              "with the scan buttons");
}

#ifdef __linux__
// Radio devices are Linux only.
// A station chosen while the pass goes over the band is where the device ends, not where the
// pass began.
TEST(ReceiverRadioDevice, AStationChosenDuringFindAllIsWhereTheDeviceEnds) {
    testing::PostedCalls posted;
    DeviceRig rig;
    rig.moreDeps = [&](ReceiverDeps& d) { d.postFromAnyThread = posted.post(); };
    FakeRadioSystem system;
    system.node();  // /dev/radio0
    RadioDevice device{system};
    ASSERT_TRUE(device.open("/dev/radio0")) << device.error();
    rig.dispatch.setRadioDevice(&device);
    Receiver& r = rig.start();
    ASSERT_EQ(system.node().frequencyHz(), 98500000u);
    std::mutex hold;
    hold.lock();
    rig.devices.findStarted = [&] {
        std::lock_guard wait(hold);
        device.tune(98500000);  // back to where the pass began
    };
    rig.devices.findReport.stations = {{104300000, {31428, true, 0}, "KISS"}};
    r.findStations();
    r.tuneTo(101700000);
    hold.unlock();
    ASSERT_TRUE(posted.runUntil([&] { return !rig.view.stationsFound.empty(); }));
    EXPECT_EQ(r.state().Frequency, 101700000u);
    EXPECT_EQ(system.node().frequencyHz(), 101700000u);
    rig.receiver.reset();  // before the device goes
}
#endif

// The scan buttons on a radio device seek in the background (the tuner's own seek, else the
// quick scan on the band's grid), and the dial goes to what was found.
TEST(ReceiverRadioDevice, TheScanButtonsSeekOnTheDeviceInTheBackground) {
    testing::PostedCalls posted;
    DeviceRig rig;
    rig.moreDeps = [&](ReceiverDeps& d) { d.postFromAnyThread = posted.post(); };
    Receiver& r = rig.start();
    rig.devices.seekReport.stations = {{101700000, {65535, true, 0}, ""}};
    r.scanUpClicked();
    EXPECT_FALSE(rig.view.scanButtonsEnabled);
    EXPECT_FALSE(r.scan().samplerRunning()) << "not the 700 ms scan";
    ASSERT_TRUE(posted.runUntil([&] { return rig.view.scanButtonsEnabled; }));
    EXPECT_EQ(rig.devices.seeks, std::vector<bool>{true});
    EXPECT_EQ(r.state().Frequency, 101700000u);
    EXPECT_EQ(rig.view.dialPosition(), dialPositionFor(101700000));
    // Nothing found: the dial stays; the device failing: its message.
    rig.devices.seekReport = {};
    r.scanDownClicked();
    ASSERT_TRUE(posted.runUntil([&] { return rig.view.scanButtonsEnabled; }));
    EXPECT_EQ(r.state().Frequency, 101700000u);
    rig.devices.seekReport.error = "/dev/radio0: No such device";
    r.scanDownClicked();
    ASSERT_TRUE(posted.runUntil([&] { return !rig.view.errors.empty(); }));
    EXPECT_EQ(rig.view.errors.back(), "No scan: /dev/radio0: No such device");
    EXPECT_EQ(rig.devices.seeks, (std::vector<bool>{true, false, false}));
}

// The signal meter reads the device four times a second at most, and only while the window
// shows it; another family clears it.
TEST(ReceiverRadioDevice, TheSignalMeterReadsOnlyWhileShownFourTimesASecond) {
    auto now = std::chrono::steady_clock::now();
    DeviceRig rig;
    rig.moreDeps = [&](ReceiverDeps& d) { d.sleepClock = [&] { return now; }; };
    Receiver& r = rig.start();
    auto second = [&] {
        for (int tick = 0; tick < 100; ++tick) {
            r.trayTick();
            now += std::chrono::milliseconds(10);
        }
    };
    second();
    EXPECT_EQ(rig.devices.signalReads, 0) << "hidden, it is never read";
    rig.view.meterShown = true;
    second();
    EXPECT_EQ(rig.devices.signalReads, 4);
    ASSERT_FALSE(rig.view.meterReadings.empty());
    EXPECT_EQ(rig.view.meterReadings.back()->percent, 80);
    EXPECT_TRUE(rig.view.meterReadings.back()->stereo);
    r.cardChoiceLeft(0);
    r.trayTick();
    EXPECT_FALSE(rig.view.meterReadings.back()) << "an ISA card has no meter";
    EXPECT_EQ(SignalMeter::percent(65535), 100);
    EXPECT_EQ(SignalMeter::percent(32768), 50);
    EXPECT_EQ(SignalMeter::percent(0), 0);
}

// The region and the sensitivity: the defaults until changed, stored only when they change,
// and handed to the devices and the station test.
TEST(ReceiverRadioDevice, RegionAndSensitivityAreStoredOnlyWhenChanged) {
    DeviceRig rig;
    Receiver& r = rig.start();
    EXPECT_EQ(rig.devices.regions, std::vector<Region>{Region::Europe});
    EXPECT_EQ(rig.store.values.count(kRegion), 0u) << "a default is not written";
    EXPECT_EQ(rig.store.values.count(kStationSensitivity), 0u);
    EXPECT_EQ(r.dispatch().stationSensitivity(), StationTest::kDefaultSensitivity);
    const size_t writes = rig.store.writeLog.size();
    r.setRegion(Region::Europe);
    r.setSensitivity(StationTest::kDefaultSensitivity);
    EXPECT_EQ(rig.store.writeLog.size(), writes) << "the same again: nothing stored";
    r.setRegion(Region::Japan);
    r.setSensitivity(30);
    EXPECT_EQ(rig.storedString(kRegion), "japan");
    EXPECT_EQ(std::get<int32_t>(rig.store.values.at(kStationSensitivity)), 30);
    EXPECT_EQ(rig.devices.regions.back(), Region::Japan);
    EXPECT_EQ(r.dispatch().stationSensitivity(), 30);

    // Read back at the next start; a value not known keeps the default.
    DeviceRig again;
    again.store.values[kRegion] = std::string("americas");
    again.store.values[kStationSensitivity] = int32_t(200);
    Receiver& r2 = again.start();
    EXPECT_EQ(again.devices.regions, std::vector<Region>{Region::Americas});
    EXPECT_EQ(r2.dispatch().stationSensitivity(), StationTest::kMaxSensitivity);
    DeviceRig unknown;
    unknown.store.values[kRegion] = std::string("mars");
    unknown.start();
    EXPECT_EQ(unknown.devices.regions, std::vector<Region>{Region::Europe});
}

// The dial covers the band of the region as far as the device receives it, in the band's
// steps: a station found in OIRT or Japan is tuned and shown there, not clamped to 87.5 MHz, and
// its item and the hint name it in those steps.
TEST(ReceiverRadioDevice, TheDialCoversTheRegionsBandInItsSteps) {
    // vivid's FM band reaches down to 64 MHz; the USB stick's only to 87.5.
    RadioDeviceInfo vivid;
    vivid.lowHz = 520000;
    vivid.highHz = 108000000;
    vivid.bands = {{520000, 1710000, false}, {64000000, 108000000, true}};
    RadioDeviceInfo usb;
    usb.lowHz = 87500000;
    usb.highHz = 108000000;

    DeviceRig rig;
    rig.devices.info = vivid;
    rig.store.values[kRegion] = std::string("oirt");
    rig.putStation(2, "Mayak", 65850000, 0);
    rig.putStation(3, "Tokyo", 76500000, 1);
    Receiver& r = rig.start();
    EXPECT_EQ(rig.view.dialMax, 8200);
    EXPECT_EQ(rig.view.dialArrowStep, 50);
    EXPECT_EQ(rig.view.itemCaption[2], "  65.85  Mayak");
    EXPECT_EQ(rig.view.itemCaption[1], "  98.5   Jazz");
    r.chooseStation(2);
    EXPECT_EQ(r.state().Frequency, 65850000u);
    EXPECT_EQ(rig.view.dial, 50);
    EXPECT_EQ(rig.view.readoutKhz, 65850);
    EXPECT_EQ(rig.view.trayHint, "Mayak");
    // A step below is another station, though both lie below 87.5 MHz.
    rig.view.setDialPosition(0);
    EXPECT_EQ(rig.view.trayHint, "65.8 MHz");
    r.chooseStation(2);

    // Japan: the frequency goes into the new band, the mute kept; stored once.
    r.mute();
    const size_t writes = rig.store.writeLog.size();
    r.setRegion(Region::Japan);
    EXPECT_EQ(rig.store.writeLog.size(), writes + 1);
    EXPECT_EQ(rig.view.dialMax, 19000);
    EXPECT_EQ(rig.view.dialArrowStep, 100);
    EXPECT_EQ(r.state().Frequency, 76000000u);
    EXPECT_EQ(rig.view.dial, 0);
    EXPECT_EQ(rig.view.readoutKhz, 76000);
    EXPECT_TRUE(rig.view.muteMark);
    EXPECT_TRUE(r.muted());
    r.chooseStation(3);
    EXPECT_EQ(r.state().Frequency, 76500000u) << "not clamped to 87.5 MHz";
    EXPECT_EQ(rig.view.dial, 500);
    EXPECT_EQ(rig.view.dialPercent, 2);

    // The Americas on the USB stick: 87.9 to 107.9 in 200 kHz steps; the dial snaps to them
    // and the hint names the frequency so.
    rig.devices.info = usb;
    r.setRegion(Region::Americas);
    EXPECT_EQ(rig.view.dialMax, 20000);
    EXPECT_EQ(r.state().Frequency, 87900000u);
    rig.view.setDialPosition(4130);
    EXPECT_EQ(rig.view.dial, 4200);
    EXPECT_EQ(r.state().Frequency, 92100000u);
    EXPECT_EQ(rig.view.readoutKhz, 92100);
    EXPECT_EQ(rig.view.trayHint, "92.1 MHz");

    // A region the device cannot receive: the region's whole band until it reports one.
    r.setRegion(Region::Oirt);
    EXPECT_EQ(rig.view.dialMax, 8200);
    // An ISA card: the fixed band, in 50 kHz steps.
    r.cardChoiceLeft(Aztech);
    EXPECT_EQ(rig.view.dialMax, kDialMax);
    EXPECT_EQ(rig.view.dialArrowStep, 50);
    EXPECT_EQ(rig.view.itemCaption[2], "  65.8   Mayak") << "the card's own prefix";
}

// --tune to the running program: anywhere on the dial's band, which on a radio device is the
// region's; outside it, refused with the band, nothing tuned.
TEST(ReceiverRadioDevice, TuneFromTheCommandLineGoesAsFarAsTheDialsBand) {
    using Kind = RemoteCommand::Kind;
    DeviceRig rig;
    rig.store.values[kRegion] = std::string("japan");
    Receiver& r = rig.start();
    ReceiverPlayer player(r);
    EXPECT_EQ(runRemoteCommands({{Kind::Tune, 0, 76500000}}, player).status, 0);
    EXPECT_EQ(r.state().Frequency, 76500000u);
    const CommandOutcome outside = runRemoteCommands({{Kind::Tune, 0, 98000000}}, player);
    EXPECT_EQ(outside.status, 2);
    EXPECT_EQ(outside.message, "--tune: 98.0 MHz is outside the dial's band, 76 to 95 MHz");
    EXPECT_EQ(r.state().Frequency, 76500000u);

    testing::ReceiverRig card;
    Receiver& onCard = card.start();
    ReceiverPlayer cardPlayer(onCard);
    EXPECT_EQ(runRemoteCommands({{Kind::Tune, 0, 70000000}}, cardPlayer).message,
              "--tune: 70.0 MHz is outside the dial's band, 87.5 to 108 MHz");
}

}  // namespace
}  // namespace kelvari
