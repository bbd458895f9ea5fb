// The receiver's sequences over a fake view: start-up, the tuning controls, the presets, the
// properties apply and the exit path, on the simulated card behind a recording bus.
#include "core/receiver/receiver.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "support/fake_receiver_view.h"

namespace kelvari {
namespace {

using testing::DeleteFailingStore;
using testing::expectedMute;
using testing::expectedOperation;
using testing::expectedTune;
using testing::kApplyWrites;
using testing::ReceiverRig;

// ---- Start-up ----

TEST(ReceiverStartup, FirstStartWritesDefaultsAndTunesMono) {
    // The store is empty, so each setting gets its default and is written back, in the order
    // checked below.
    ReceiverRig rig;
    rig.accessGranted = false;
    Receiver& r = rig.start();
    const testing::FakeView& v = rig.view;

    EXPECT_EQ(rig.store.writeLog,
              (std::vector<std::string>{"FMSystem", "LastFrequency", "LastStantion",
                                        "TuneOnStartup", "FreqInNames", "AnimTray", "MuteOnExit",
                                        "FMRadioPort", "RadioVolume"}));
    EXPECT_EQ(rig.accessMessages.size(), 1u);
    EXPECT_EQ(v.systemLine, "Linux test");
    EXPECT_EQ(rig.card.state().frequency, 91200000u);
    EXPECT_FALSE(rig.card.state().stereoWanted) << "slot 1 is empty: mono";
    // Pauses carry no port worth checking, so they are skipped.
    for (const PortEvent& e : rig.bus.events())
        if (e.kind != PortEvent::Kind::Pause) {
            EXPECT_EQ(e.port, 0x350);
        }

    // The slider position and the card level are different scales: position 1 of 15 is still level
    // 0.
    EXPECT_EQ(v.volume, 1);
    EXPECT_EQ(int(rig.state.CardVolume), 0);
    // The dial counts kHz above 87.5 MHz, so 91200 - 87500 = 3700. Its top is 20500 (108 MHz), and
    // 3700 * 100 / 20500 gives 18 percent, truncated.
    EXPECT_EQ(v.dial, 3700);
    EXPECT_EQ(v.readoutKhz, 91200);
    EXPECT_EQ(v.dialPercent, 18);
    EXPECT_FALSE(r.muted());
    EXPECT_FALSE(v.muteMark);
    EXPECT_EQ(v.trayPicture, 0);
    EXPECT_EQ(v.trayHint, "");
    EXPECT_EQ(rig.state.StereoWanted, 0);
    EXPECT_FALSE(v.stereoDown) << "the buttons show what is tuned";
    EXPECT_EQ(v.nameBox, "");
    EXPECT_EQ(v.slot, 1);
    EXPECT_EQ(v.properties.cardChoice, 0);
    // Choice 4 is port 0x350, the default.
    EXPECT_EQ(v.properties.portChoice, 4);
    EXPECT_EQ(v.properties.onExitChoice, 1);
    EXPECT_TRUE(v.properties.tuneOnStartup && v.properties.frequencyInNames &&
                v.properties.animateTray);
    EXPECT_FALSE(v.visible);
    EXPECT_TRUE(v.errors.empty());
    EXPECT_TRUE(r.started());
}

// Where the stored frequency puts the dial. Off the band the dial stays at 0, no dial handler
// runs and the stored value itself is tuned.
TEST(ReceiverStartup, StoredFrequencyIsPlacedOnTheDial) {
    // The dial works in whole kHz and snaps down to a multiple of 50: 91234000 Hz is 3734, which
    // becomes 3700. 87500999 Hz is inside the band but less than 1 kHz above its bottom, so it too
    // gives position 0. The dial is there already, no change is seen, and the 999 Hz stay in the
    // tuned value.
    const struct {
        int32_t stored;
        int dial;
        uint32_t tuned;
        int readout;  // -1: the frequency box stays empty
    } cases[] = {
        {91234000, 3700, 91200000, 91200},      // off the grid
        {120000000, 20500, 108000000, 108000},  // above the band
        {108000000, 20500, 108000000, 108000},  // top of the band
        {87500999, 0, 87500999, -1},
        {80000000, 0, 80000000, -1},  // below the band
        {0, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ReceiverRig rig;
        rig.store.values["LastFrequency"] = c.stored;
        rig.start();
        EXPECT_EQ(rig.view.dial, c.dial);
        EXPECT_EQ(rig.state.Frequency, c.tuned);
        EXPECT_EQ(rig.view.readoutKhz, c.readout);
        EXPECT_EQ(rig.lastOperation(), expectedTune(rig.state, c.tuned));
        // The snapped or limited frequency must not find its way back into the store just by
        // starting.
        EXPECT_EQ(rig.stored("LastFrequency"), c.stored) << "start-up stores only defaults";
    }
}

TEST(ReceiverStartup, CurrentStationSlotWinsOverLastFrequency) {
    ReceiverRig rig;
    // This assignment replaces the whole map, so it has to come before `putStation`, which adds
    // the keys of slot 5 to it.
    rig.store.values = {{"LastStantion", 5}, {"LastFrequency", 91200000}};
    rig.putStation(5, "Five", 101730000, 1);
    rig.start();
    // 101730 - 87500 = 14230, snapped down to 14200, so 101.7 MHz is tuned and not the 101.73 MHz
    // of the slot.
    EXPECT_EQ(rig.view.dial, 14200);
    EXPECT_EQ(rig.state.Frequency, 101700000u);
    EXPECT_EQ(rig.card.state().frequency, 101700000u);
    EXPECT_TRUE(rig.card.state().stereoWanted);
    EXPECT_TRUE(rig.view.stereoDown);
    EXPECT_EQ(rig.view.slot, 5);
    EXPECT_EQ(rig.view.nameBox, "Five");
    EXPECT_EQ(rig.view.trayHint, "Five");
    EXPECT_EQ(rig.view.markedItem, 5);
}

TEST(ReceiverStartup, TuneOnStartupOtherThanOneStartsMuted) {
    // The tick box and the start-up read the value differently: 2 shows as ticked, yet only 1
    // starts with sound.
    for (const auto& [value, ticked] : {std::pair{0, false}, std::pair{2, true}}) {
        SCOPED_TRACE(value);
        ReceiverRig rig;
        rig.store.values["TuneOnStartup"] = value;
        Receiver& r = rig.start();
        EXPECT_EQ(rig.view.properties.tuneOnStartup, ticked);
        EXPECT_TRUE(r.muted() && rig.view.muteMark);
        EXPECT_EQ(rig.view.trayPicture, 1);
        EXPECT_EQ(rig.card.state().frequency, 91200000u) << "the dial tuned it first";
        EXPECT_TRUE(rig.card.state().muted);
        // The mute has to be the last operation. In the other order the tuning would end the mute
        // again.
        EXPECT_EQ(rig.lastOperation(), expectedMute(rig.state));
    }
}

TEST(ReceiverStartup, PortOutsideTheTableIsUsedAsRead) {
    ReceiverRig rig;
    // 768 is 0x300, which is not among the ports offered. It is used all the same, and the card's
    // four ports are then 0x300 to 0x303.
    rig.store.values["FMRadioPort"] = 768;
    rig.start();
    EXPECT_EQ(rig.view.properties.portChoice, 5) << "the choice stays as it was";
    EXPECT_GT(rig.operationCount(), 0u);
    for (const PortEvent& e : rig.bus.events())
        if (e.kind != PortEvent::Kind::Pause) {
            EXPECT_TRUE(e.port >= 0x300 && e.port <= 0x303);
        }
    EXPECT_EQ(rig.card.state().frequency, 91200000u);
}

// Base to base+3 would wrap to port 0: the default port is used and the user is told; the file
// keeps the stored port until the properties are applied.
TEST(ReceiverStartup, PortWhoseRangeWouldWrapGivesWayToTheDefault) {
    // A card takes four ports from its base. 0xFFFC + 3 = 0xFFFF is the last base that fits;
    // 0xFFFD + 3 would be 0x10000, which is port 0 in 16 bits. Stored values are cut to 16 bits
    // before the check, so 0x1FFFE counts as 0xFFFE and -1 as 0xFFFF.
    const struct {
        int32_t stored;
        uint16_t used;
        const char* told;  // empty: nothing said
    } cases[] = {
        {0xFFFC, 0xFFFC, ""},      {0xFFFD, 0x350, "0xFFFD"},  {0xFFFE, 0x350, "0xFFFE"},
        {0xFFFF, 0x350, "0xFFFF"}, {0x1FFFE, 0x350, "0xFFFE"},  // the low 16 bits
        {-1, 0x350, "0xFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ReceiverRig rig;
        rig.store.values["FMRadioPort"] = c.stored;
        rig.start();
        EXPECT_EQ(rig.state.Port.load(), c.used);
        EXPECT_GT(rig.operationCount(), 0u);
        for (const PortEvent& e : rig.bus.events())
            if (e.kind != PortEvent::Kind::Pause) {
                // The sum is computed as an int, so the upper limit for base 0xFFFC is 0xFFFF and
                // does not wrap.
                EXPECT_TRUE(e.port >= c.used && e.port <= c.used + 3);
            }
        // The stored number stays whole, including the bits above 16 that the check dropped.
        EXPECT_EQ(rig.stored("FMRadioPort"), c.stored);
        if (!*c.told) {
            EXPECT_TRUE(rig.accessMessages.empty());
            continue;
        }
        EXPECT_EQ(rig.view.properties.portChoice, 4);
        ASSERT_EQ(rig.accessMessages.size(), 1u);
        // The message has to name the port that was asked for, the one used instead and the end of
        // the port range.
        const std::string& text = rig.accessMessages[0];
        EXPECT_EQ(text.rfind("Access error: ", 0), 0u);
        EXPECT_NE(text.find(c.told), std::string::npos) << text;
        EXPECT_NE(text.find("0x350"), std::string::npos) << text;
        EXPECT_NE(text.find("0xFFFF"), std::string::npos) << text;
    }
}

TEST(ReceiverStartup, CardOutsideTheFamiliesReachesNoCard) {
    ReceiverRig rig;
    // The families are numbered from 0, so their count is the first number that belongs to none of
    // them.
    rig.store.values["FMSystem"] = int32_t(cardFamilies().size());
    Receiver& r = rig.start();
    EXPECT_TRUE(rig.bus.events().empty());
    // Shown as the last item offered.
    EXPECT_EQ(rig.view.properties.cardChoice, offeredFamilies().back().card);
    // Tuning, muting and volume each reach the card in their own way, so each is tried; none may
    // touch the bus.
    rig.view.setDialPosition(5000);
    r.toggleMute();
    rig.view.setVolumePosition(9);
    EXPECT_TRUE(rig.bus.events().empty());

    // A negative number is not shown as the last item but as no selection.
    ReceiverRig below;
    below.store.values["FMSystem"] = -1;
    below.start();
    EXPECT_EQ(below.view.properties.cardChoice, -1);
}

TEST(ReceiverStartup, OutOfRangeStationAndVolumeAreLimited) {
    ReceiverRig rig;
    // Station 99 falls back to slot 1 and volume -5 to position 0. The limits apply in memory and
    // leave the store as it was.
    rig.store.values = {{"LastStantion", 99}, {"RadioVolume", -5}};
    rig.putStation(1, "One", 99000000, 1);
    rig.start();
    EXPECT_EQ(rig.state.CurrentStation, 1);
    EXPECT_EQ(rig.view.trayHint, "One");
    EXPECT_EQ(rig.view.markedItem, 1);
    EXPECT_EQ(rig.state.VolumePosition, 0);
    EXPECT_EQ(int(rig.state.CardVolume), 0);
    EXPECT_EQ(rig.stored("LastStantion"), 99) << "nothing written because of it";
    EXPECT_EQ(rig.stored("RadioVolume"), -5);

    ReceiverRig loud;
    // At the other end, 40 is limited to position 15, which is level 5.
    loud.store.values["RadioVolume"] = 40;
    loud.start();
    EXPECT_EQ(loud.view.volume, 15);
    EXPECT_EQ(loud.state.VolumePosition, 15);
    EXPECT_EQ(int(loud.state.CardVolume), 5);
}

TEST(ReceiverStartup, AFailedReadEndsStartUpWithTheStoreError) {
    // A string in `value` replaces the stored number and so has the wrong type. The 0 for `N4Freq`
    // is not stored: a number here means that the key is erased. A slot that has a name but no
    // frequency is an error, not an empty slot.
    const struct {
        const char* name;
        MemorySettingsStore::Value value;  // a string: stored mistyped; otherwise removed
        const char* error;
    } cases[] = {
        {"LastFrequency", std::string("91.2"), "Invalid data type for 'LastFrequency'"},
        {"N3Freq", std::string("x"), "Invalid data type for 'N3Freq'"},
        {"N4Freq", 0, "Failed to get data for 'N4Freq'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiverRig rig;
        rig.putStation(3, "Three", 90000000, 0);
        rig.putStation(4, "Four", 90000000, 0);
        if (std::holds_alternative<std::string>(c.value))
            rig.store.values[c.name] = c.value;
        else
            rig.store.values.erase(c.name);
        // `make()` builds the receiver without starting it, so that the exception from `start()`
        // can be caught and its text compared.
        rig.make();
        try {
            rig.receiver->start();
            ADD_FAILURE() << "start-up went on";
        } catch (const SettingsError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        // The settings missing from this store would normally be written as defaults. Not even
        // those may be written, also when the failure comes later, in one of the presets.
        EXPECT_TRUE(rig.store.writeLog.empty()) << "nothing of the failed group is kept";
        EXPECT_FALSE(rig.receiver->started());
    }

    // Reading an empty store works, but writing the defaults does not, and that ends start-up too.
    ReceiverRig unwritable;
    unwritable.store.failWrites = true;
    unwritable.make();
    EXPECT_THROW(unwritable.receiver->start(), SettingsError);
}

// User actions that arrive while the access message is open wait for the start-up, then run in
// order from the event loop; nothing runs after the exit path.
TEST(ReceiverStartup, ActionsDuringTheAccessMessageWaitForTheStartUp) {
    ReceiverRig rig;
    // Access is refused so that the message appears, and with it the moment in which the callback
    // below runs, inside `start()`.
    rig.accessGranted = false;
    rig.store.values["MuteOnExit"] = 0;
    // Position 9 is an audible level, so the muted card at the end is the work of the exit path
    // and not of a low volume.
    rig.store.values["RadioVolume"] = 9;
    rig.duringAccessMessage = [&] {
        EXPECT_FALSE(rig.receiver->started());
        rig.receiver->quit();
        rig.receiver->toggleMute();
    };
    Receiver& r = rig.start();
    EXPECT_EQ(rig.card.state().frequency, 91200000u) << "start-up read the settings and tuned";
    EXPECT_FALSE(r.muted());
    EXPECT_EQ(rig.view.exits, 0);
    // Both actions wait behind a single posted call, which then runs them in the order they came:
    // quit first, then the toggle.
    ASSERT_EQ(rig.view.later.size(), 1u);
    rig.view.runWaiting();
    EXPECT_EQ(rig.view.exits, 1);
    EXPECT_TRUE(rig.card.state().muted) << "the exit ran with the stored choice";
    EXPECT_EQ(rig.lastOperation(), expectedMute(rig.state));
    EXPECT_FALSE(r.muted()) << "the toggle queued after the exit did not run";
}

// ---- Tuning ----

// The dial snaps to the 50 kHz grid; a snap that moves it runs the handler once more, nested,
// so an off-grid position tunes twice.
TEST(ReceiverTuning, DialSnapsAndTunesAtEveryStep) {
    // 3749 and 3751 are off the grid: the handler runs for the move and again for the snap, which
    // makes two tunes. 30000 is limited to 20500 before the handler sees it, and 20500 is on the
    // grid, so it tunes once. Snapping rounds down, so 3749 goes to 3700 although 3750 is nearer.
    const struct {
        int moveTo, dial;
        uint32_t frequency;
        int percent, readout, tunes;
    } cases[] = {
        {3749, 3700, 91200000, 18, 91200, 2}, {3751, 3750, 91250000, 18, 91250, 2},
        {3750, 3750, 91250000, 18, 91250, 1}, {20500, 20500, 108000000, 100, 108000, 1},
        {0, 0, 87500000, 0, 87500, 1},        {30000, 20500, 108000000, 100, 108000, 1},
        {3700, 3700, 91200000, 18, 91200, 0},  // unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moveTo);
        ReceiverRig rig;
        rig.start();
        // Start-up has tuned already; clearing the bus leaves just the operations of this move to
        // count.
        rig.bus.clear();
        rig.view.setDialPosition(c.moveTo);
        EXPECT_EQ(rig.view.dial, c.dial);
        EXPECT_EQ(rig.state.Frequency, c.frequency);
        EXPECT_EQ(rig.view.dialPercent, c.percent);
        EXPECT_EQ(rig.view.readoutKhz, c.readout);
        EXPECT_EQ(int(rig.operationCount()), c.tunes);
        if (c.tunes) {
            EXPECT_EQ(rig.lastOperation(), expectedTune(rig.state, c.frequency));
        }
        EXPECT_EQ(rig.stored("LastFrequency"), 91200000) << "the dial stores nothing";
    }
}

// Every tuning control ends a mute; the volume slider does not.
TEST(ReceiverTuning, TuningWhileMutedClearsTheMarkButTheVolumeDoesNot) {
    // The last action tunes to the frequency already set. The dial does not move then, so this
    // checks that the mute ends without a change of position.
    const std::pair<const char*, std::function<void(ReceiverRig&)>> actions[] = {
        {"dial", [](ReceiverRig& rig) { rig.view.setDialPosition(5000); }},
        {"stereo", [](ReceiverRig& rig) { rig.receiver->stereoClicked(); }},
        {"mono", [](ReceiverRig& rig) { rig.receiver->monoClicked(); }},
        {"tune to", [](ReceiverRig& rig) { rig.receiver->tuneTo(91200000); }},
    };
    for (const auto& [name, act] : actions) {
        SCOPED_TRACE(name);
        ReceiverRig rig;
        Receiver& r = rig.start();
        r.toggleMute();
        ASSERT_TRUE(rig.view.muteMark);
        act(rig);
        EXPECT_FALSE(rig.view.muteMark);
        EXPECT_EQ(rig.view.trayPicture, 0);
        EXPECT_EQ(rig.lastOperation(), expectedTune(rig.state, rig.state.Frequency));
        // If only the mark had been cleared and the receiver still held itself muted, this toggle
        // would unmute instead.
        r.toggleMute();
        EXPECT_TRUE(rig.view.muteMark) << "the next toggle mutes";
    }

    ReceiverRig rig;
    Receiver& r = rig.start();
    r.toggleMute();
    EXPECT_TRUE(rig.card.state().muted);
    // The card and the mark part here: the volume command makes the card audible while the
    // receiver still counts as muted.
    rig.view.setVolumePosition(9);
    EXPECT_TRUE(rig.view.muteMark);
    EXPECT_EQ(rig.view.trayPicture, 1);
    EXPECT_FALSE(rig.card.state().muted) << "Aztech's volume is its unmute sequence";
    // The toggle goes by the mark and not by the card, so it unmutes although the card is already
    // audible.
    r.toggleMute();
    EXPECT_FALSE(rig.view.muteMark);
}

TEST(ReceiverTuning, MuteToggleFollowsTheMarkAndStereoRetunes) {
    ReceiverRig rig;
    rig.store.values["RadioVolume"] = 9;  // level 4: audible, unlike Aztech's level 0
    Receiver& r = rig.start();
    r.toggleMute();
    EXPECT_TRUE(rig.view.muteMark);
    EXPECT_TRUE(rig.card.state().muted);
    r.toggleMute();
    EXPECT_FALSE(rig.view.muteMark);
    EXPECT_FALSE(rig.card.state().muted);
    EXPECT_EQ(rig.card.state().volume, 4);
    // mute and unmute only change what is not so already.
    const size_t before = rig.operationCount();
    r.unmute();
    EXPECT_EQ(rig.operationCount(), before);
    // Two calls, one operation: the second finds the receiver muted and sends nothing.
    r.mute();
    r.mute();
    EXPECT_EQ(rig.operationCount(), before + 1);
    EXPECT_TRUE(rig.card.state().muted);
    r.unmute();
    EXPECT_FALSE(rig.card.state().muted);

    // Stereo and Mono: StereoWanted and a re-tune, the slot untouched; a click on the button
    // already down still runs.
    r.stereoClicked();
    EXPECT_EQ(rig.state.StereoWanted, 1);
    EXPECT_TRUE(rig.card.state().stereoWanted);
    // The count is taken with Stereo already down, so the extra operation below comes from the
    // repeated click.
    const size_t tuned = rig.operationCount();
    r.stereoClicked();
    EXPECT_EQ(rig.operationCount(), tuned + 1);
    r.monoClicked();
    EXPECT_EQ(rig.state.StereoWanted, 0);
    EXPECT_FALSE(rig.card.state().stereoWanted);
}

TEST(ReceiverTuning, VolumeSliderSetsTheCardLevel) {
    ReceiverRig rig;
    Receiver& r = rig.start();
    // The percentage is position * 100 / 15, truncated: 4 gives 26 and 11 gives 73. The level
    // moves in coarser steps, with 3 still at level 0 and 4 at level 1. 40 is past the end and
    // counts as 15.
    const struct {
        int position, level, percent;
    } cases[] = {{0, 0, 0}, {3, 0, 20}, {4, 1, 26}, {11, 4, 73}, {15, 5, 100}, {40, 5, 100}};
    for (const auto& c : cases) {
        r.setVolume(c.position);
        EXPECT_EQ(rig.state.VolumePosition, std::min(c.position, 15));
        EXPECT_EQ(int(rig.state.CardVolume), c.level);
        EXPECT_EQ(rig.view.volumePercent, c.percent);
    }
    // 1 is the default written by the first start.
    EXPECT_EQ(rig.stored("RadioVolume"), 1) << "only the properties apply stores it";
    EXPECT_FALSE(rig.view.muteMark);
}

// tuneTo goes the dial's way, and tunes also when the dial is there already.
TEST(ReceiverTuning, TuneToMovesTheDial) {
    ReceiverRig rig;
    Receiver& r = rig.start();
    rig.bus.clear();
    // 101.73 MHz is position 14230. The handler tunes there, snaps to 14200 and tunes again, hence
    // two operations.
    r.tuneTo(101730000);
    EXPECT_EQ(rig.view.dial, 14200);
    EXPECT_EQ(rig.state.Frequency, 101700000u);
    EXPECT_EQ(rig.operationCount(), 2u) << "off the grid: snapped, as the dial does";
    // The dial already stands at 14200, so its handler does not run; the third operation is
    // `tuneTo` tuning by itself.
    r.tuneTo(101700000);
    EXPECT_EQ(rig.operationCount(), 3u);
    EXPECT_EQ(rig.lastOperation(), expectedTune(rig.state, 101700000));
}

// ---- Presets ----

TEST(ReceiverPresets, ChoosingAStationTunesMarksAndStoresIt) {
    ReceiverRig rig;
    rig.putStation(4, "Four", 91230000, 1);
    rig.putStation(17, "Seventeen", 101700000, 0);
    Receiver& r = rig.start();
    // Muting first lets the checks below show that choosing a station ends a mute.
    r.toggleMute();
    r.chooseStation(17);
    EXPECT_EQ(rig.card.state().frequency, 101700000u);
    EXPECT_FALSE(rig.card.state().stereoWanted);
    EXPECT_FALSE(rig.view.muteMark);
    EXPECT_EQ(rig.view.trayPicture, 0);
    EXPECT_EQ(rig.view.trayHint, "Seventeen");
    EXPECT_EQ(rig.state.CurrentStation, 17);
    EXPECT_EQ(rig.stored("LastStantion"), 17);
    // Choosing stores two things, the slot and the frequency, so that the next start comes back to
    // this station.
    EXPECT_EQ(rig.stored("LastFrequency"), 101700000);
    EXPECT_EQ(rig.view.dial, 14200);
    EXPECT_EQ(rig.view.slot, 17);
    EXPECT_FALSE(rig.view.stereoDown);
    EXPECT_EQ(rig.view.markedItem, 17);

    // The dial snaps the slot's frequency, and the snapped one is stored.
    r.chooseStation(4);
    EXPECT_EQ(rig.view.dial, 3700);
    EXPECT_EQ(rig.state.Frequency, 91200000u);
    EXPECT_EQ(rig.card.state().frequency, 91200000u);
    // 91230000 is position 3730, which snaps to 3700. `LastFrequency` therefore gets 91200000 and
    // differs from the frequency kept in the slot.
    EXPECT_EQ(rig.stored("LastFrequency"), 91200000);
    EXPECT_EQ(rig.stored("LastStantion"), 4);
    EXPECT_EQ(rig.view.nameBox, "Four");
    EXPECT_TRUE(rig.view.stereoDown);
    EXPECT_EQ(rig.view.markedItem, 4);
    EXPECT_TRUE(rig.view.errors.empty());

    // An empty slot or no slot at all: nothing.
    const size_t before = rig.operationCount();
    for (int slot : {5, 0, 21}) r.chooseStation(slot);
    EXPECT_EQ(rig.operationCount(), before);
    EXPECT_EQ(rig.state.CurrentStation, 4);
}

TEST(ReceiverPresets, StoreErrorOnChoosingIsShownAndTheCardStaysTuned) {
    ReceiverRig rig;
    rig.putStation(2, "Two", 99000000, 0);
    Receiver& r = rig.start();
    // Writes fail only from here on; set earlier, the flag would make start-up throw while it
    // writes the defaults.
    rig.store.failWrites = true;
    r.chooseStation(2);
    // One error, not two: the failure on `LastFrequency` ends the storing, and `LastStantion`
    // keeps its old value. The tuning came before it and is not undone.
    ASSERT_EQ(rig.view.errors.size(), 1u);
    EXPECT_EQ(rig.view.errors[0], "Failed to set data for 'LastFrequency'");
    EXPECT_EQ(rig.card.state().frequency, 99000000u);
    EXPECT_EQ(rig.view.nameBox, "Two");
    EXPECT_EQ(rig.stored("LastFrequency"), 91200000);
    EXPECT_EQ(rig.stored("LastStantion"), 1);
}

// Next and previous go round the used slots from the current one.
TEST(ReceiverPresets, NextAndPreviousGoRoundTheUsedSlots) {
    ReceiverRig rig;
    rig.store.values["LastStantion"] = 5;
    for (int slot : {2, 5, 18})
        rig.putStation(slot, "S" + std::to_string(slot), 90000000 + slot * 100000, 0);
    Receiver& r = rig.start();
    // From 5 the way forward is 18, then round the end to 2, then 5; the way back is the reverse.
    // The unused slots in between are skipped.
    const struct {
        bool next;
        int then;
    } steps[] = {{true, 18}, {true, 2}, {true, 5}, {false, 2}, {false, 18}, {false, 5}};
    for (const auto& s : steps) {
        s.next ? r.nextStation() : r.previousStation();
        EXPECT_EQ(rig.state.CurrentStation, s.then);
        EXPECT_EQ(rig.stored("LastStantion"), s.then);
        EXPECT_EQ(rig.view.markedItem, s.then);
    }

    // With no station stored there is nothing to go to, and the search has to end without tuning.
    ReceiverRig none;
    Receiver& n = none.start();
    const size_t before = none.operationCount();
    n.nextStation();
    n.previousStation();
    EXPECT_EQ(none.operationCount(), before);
}

TEST(ReceiverPresets, CaptionsWithAndWithoutFrequencies) {
    // The frequency is cut to one decimal and not rounded, so 99.95 MHz shows as 99.9. Values
    // below 100 get two leading spaces, which 108.0 does not. A stored frequency of 0 or an empty
    // name still makes a used slot.
    const struct {
        int32_t frequency;
        const char* name;
        const char* withFrequency;
    } cases[] = {
        {87500000, "Low", "  87.5   Low"}, {99950000, "Trunc", "  99.9   Trunc"},
        {108000000, "Top", "108.0   Top"}, {0, "Zero", "  0.0   Zero"},
        {91200000, "", "  91.2   "},       {91200000, "<none>", "  91.2   <none>"},
    };
    for (const auto& c : cases)
        for (int freqInNames : {1, 0, 2}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(freqInNames));
            ReceiverRig rig;
            rig.store.values["FreqInNames"] = freqInNames;
            rig.putStation(3, c.name, c.frequency, 0);
            rig.start();
            EXPECT_EQ(rig.view.itemCaption[3], freqInNames == 1 ? c.withFrequency : c.name);
            EXPECT_EQ(rig.view.visibleItems(), std::vector<int>{3});
        }
}

TEST(ReceiverPresets, BrowsingTheSlotsPlaysTheUsedOnes) {
    ReceiverRig rig;
    rig.putStation(2, "Two", 99000000, 1);
    rig.start();
    // Moving the editor to a used slot tunes it at once, but the current station and the marked
    // tray item stay with slot 1.
    rig.view.setEditorSlot(2);
    EXPECT_EQ(rig.card.state().frequency, 99000000u);
    EXPECT_EQ(rig.view.nameBox, "Two");
    EXPECT_TRUE(rig.view.stereoDown);
    EXPECT_EQ(rig.view.dial, 11500);
    EXPECT_EQ(rig.state.CurrentStation, 1) << "browsing chooses nothing";
    EXPECT_EQ(rig.view.markedItem, 1);

    const size_t before = rig.operationCount();
    // The editor's fields are reset, and with them `StereoWanted`, while the frequency stays that
    // of the slot looked at before.
    rig.view.setEditorSlot(3);  // empty: nothing tuned
    EXPECT_EQ(rig.operationCount(), before);
    EXPECT_EQ(rig.view.nameBox, "<none>");
    EXPECT_FALSE(rig.view.stereoDown);
    EXPECT_EQ(rig.state.StereoWanted, 0);
    EXPECT_EQ(rig.state.Frequency, 99000000u);
}

TEST(ReceiverPresets, SaveWritesTheSlotAndOverwrites) {
    ReceiverRig rig;
    rig.putStation(4, "Old", 90000000, 0);
    Receiver& r = rig.start();
    // This drops the defaults that start-up wrote, so the log holds the writes of Save alone.
    rig.store.writeLog.clear();
    // The slot has to come first: moving to it loads its name, stereo and frequency into the
    // controls and would overwrite changes made earlier.
    rig.view.setEditorSlot(4);
    rig.view.setDialPosition(dialPositionFor(104350000));
    r.stereoClicked();
    rig.view.nameBox = "New";
    r.saveClicked();
    // The frequency is written last, after the name and the stereo flag.
    EXPECT_EQ(rig.store.writeLog, (std::vector<std::string>{"N4Name", "N4Stereo", "N4Freq"}));
    EXPECT_EQ(rig.storedString("N4Name"), "New");
    EXPECT_EQ(rig.stored("N4Freq"), 104350000);
    EXPECT_EQ(rig.stored("N4Stereo"), 1);
    // The caption cuts 104.35 to 104.3, while the store keeps the full 104350000.
    EXPECT_EQ(rig.view.itemCaption[4], "104.3   New");
    EXPECT_EQ(rig.state.CurrentStation, 1) << "Save neither tunes nor chooses";
    EXPECT_EQ(rig.view.markedItem, 1);
}

TEST(ReceiverPresets, SaveWithoutTypingStoresWhatTheNameBoxShows) {
    ReceiverRig rig;
    Receiver& r = rig.start();
    // An empty name is a valid one: the slot becomes used and its tray item appears, with the
    // frequency alone as caption.
    r.saveClicked();  // first start: the name box is empty
    EXPECT_EQ(rig.storedString("N1Name"), "");
    EXPECT_EQ(rig.stored("N1Freq"), 91200000);
    EXPECT_EQ(rig.view.itemCaption[1], "  91.2   ");
    EXPECT_TRUE(rig.view.itemVisible[1]);

    rig.view.setEditorSlot(6);
    EXPECT_EQ(rig.view.nameBox, "<none>");
    r.saveClicked();
    EXPECT_EQ(rig.storedString("N6Name"), "<none>");
    EXPECT_EQ(rig.stored("N6Stereo"), 0);
}

TEST(ReceiverPresets, StereoFiveLoadsAsStereoAndIsSavedAsOne) {
    ReceiverRig rig;
    // In memory stereo is a plain yes or no, so the 5 is lost on loading and Save can write back
    // only 1.
    rig.putStation(1, "One", 96000000, 5);
    Receiver& r = rig.start();
    EXPECT_TRUE(r.stations().slot(1).Stereo);
    EXPECT_EQ(rig.state.StereoWanted, 1);
    EXPECT_TRUE(rig.view.stereoDown);
    EXPECT_TRUE(rig.card.state().stereoWanted);
    // Start-up left the editor on slot 1, the current station, so that is the slot saved.
    r.saveClicked();
    EXPECT_EQ(rig.stored("N1Stereo"), 1);
}

TEST(ReceiverPresets, DeletingTheCurrentStationHidesItsItem) {
    ReceiverRig rig;
    rig.store.values["LastStantion"] = 3;
    rig.putStation(3, "Three", 98000000, 1);
    Receiver& r = rig.start();
    EXPECT_EQ(rig.view.slot, 3);
    rig.store.writeLog.clear();
    // Delete empties the editor and hides the tray item, but the station stays the current one:
    // its number, hint and mark are not touched.
    r.deleteClicked();
    EXPECT_FALSE(rig.view.itemVisible[3]);
    EXPECT_EQ(rig.store.values.count("N3Name"), 0u);
    EXPECT_EQ(rig.store.values.count("N3Freq"), 0u);
    EXPECT_EQ(rig.stored("N3Stereo"), 1) << "left in place";
    EXPECT_EQ(rig.state.CurrentStation, 3);
    EXPECT_EQ(rig.view.trayHint, "Three");
    EXPECT_EQ(rig.view.markedItem, 3);
    EXPECT_EQ(rig.view.nameBox, "<none>");
    EXPECT_FALSE(rig.view.stereoDown);
    EXPECT_EQ(rig.state.StereoWanted, 0);

    // `N3Stereo` and `LastStantion` still point at slot 3. The leftover stereo flag alone must not
    // bring the station back.
    rig.restart();
    EXPECT_FALSE(rig.view.itemVisible[3]);
    EXPECT_EQ(rig.view.nameBox, "") << "the deleted slot has no name";
}

TEST(ReceiverPresets, StoreErrorsInSaveAndDeleteEndOnlyTheHandler) {
    ReceiverRig rig;
    rig.putStation(2, "Two", 99000000, 0);
    // The wrapper lets deletes fail separately from writes. The receiver has to be built by hand
    // here, because the rig's own `start()` would not use it.
    DeleteFailingStore guarded(rig.store);
    testing::FakeView& v = rig.view;
    v = testing::FakeView{};
    ReceiverDeps deps{rig.dispatch, guarded, {}, {}, "Linux test"};
    rig.receiver = std::make_unique<Receiver>(std::move(deps), v);
    // The fake view needs its receiver before `start()`, since control changes during start-up and
    // in the steps below go through it.
    v.receiver = rig.receiver.get();
    Receiver& r = *rig.receiver;
    r.start();

    v.setEditorSlot(2);
    v.nameBox = "Renamed";
    rig.store.failWrites = true;
    // Save changes memory first, then the store, then the menu. The failure on the first key,
    // `N2Name`, stops it between the first two, so the new name is in memory and the old one in
    // the store and the caption.
    r.saveClicked();
    ASSERT_EQ(v.errors.size(), 1u);
    EXPECT_EQ(v.errors[0], "Failed to set data for 'N2Name'");
    EXPECT_EQ(r.stations().slot(2).Name, "Renamed") << "memory keeps it";
    EXPECT_EQ(v.itemCaption[2], "  99.0   Two") << "the menu is not rebuilt";
    EXPECT_EQ(rig.storedString("N2Name"), "Two");
    rig.store.failWrites = false;

    guarded.failDeletes = true;
    // Delete goes in the same order, so the slot is already unused in memory when the store
    // refuses.
    r.deleteClicked();
    ASSERT_EQ(v.errors.size(), 2u);
    EXPECT_EQ(v.errors[1], "Failed to delete 'N2Name'");
    EXPECT_FALSE(r.stations().slot(2).Used) << "memory keeps the delete";
    EXPECT_TRUE(v.itemVisible[2]) << "the menu is not rebuilt";
    EXPECT_EQ(v.nameBox, "Renamed") << "nor the editor shown again";
    EXPECT_EQ(rig.storedString("N2Name"), "Two");

    // The program goes on: the next Save works.
    guarded.failDeletes = false;
    // The editor was not reset by the failed delete and still holds the name and frequency, so
    // this Save makes slot 2 a used one again.
    r.saveClicked();
    EXPECT_EQ(rig.storedString("N2Name"), "Renamed");
    EXPECT_TRUE(v.itemVisible[2]);
    EXPECT_EQ(v.itemCaption[2], "  99.0   Renamed");
}

TEST(ReceiverPresets, NamesSurviveSaveRestartAndLoad) {
    // These cover what a text format could break: quotes, backslashes, letters outside ASCII,
    // outer spaces, a name that looks like a settings line, and one of 40003 characters.
    const std::string names[] = {
        "Radio \"Quote\" 'one'",
        "Back\\slash\\\\",
        "Радио Ñandú 電台",
        "  spaced  ",
        "]\"FMRadioPort\"=dword:00000300",
        std::string(40000, 'x') + "end",
    };
    ReceiverRig rig;
    // A pointer and not a reference, because the restart below returns another receiver and `r`
    // has to follow it.
    Receiver* r = &rig.start();
    for (int i = 0; i < 6; ++i) {
        rig.view.setEditorSlot(i + 1);
        rig.view.nameBox = names[i];
        r->saveClicked();
    }
    r = &rig.restart();
    EXPECT_TRUE(rig.view.errors.empty());
    // 848 is the default, 0x350. The name that imitates a port line holds 0x300 (768) and must not
    // be taken for the setting.
    EXPECT_EQ(rig.stored("FMRadioPort"), 848);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r->stations().slot(i + 1).Name, names[i]);
        // Each slot has the same 91.2 because moving to an empty slot tunes nothing, so the dial
        // never left the start-up frequency.
        EXPECT_EQ(rig.view.itemCaption[size_t(i + 1)], "  91.2   " + names[i]);
        rig.view.setEditorSlot(i + 1);
        EXPECT_EQ(rig.view.nameBox, names[i]);
    }
}

// ---- Properties apply ----

TEST(ReceiverApply, WritesInOrderAndHides) {
    ReceiverRig rig;
    Receiver& r = rig.start();
    // The window is shown first, so that finding it hidden at the end proves that the apply hid
    // it.
    r.showWindow();
    rig.store.writeLog.clear();
    rig.view.properties.tuneOnStartup = false;
    rig.view.properties.animateTray = false;
    rig.view.properties.cardChoice = 3;
    rig.view.properties.onExitChoice = 0;
    rig.view.properties.portChoice = 1;
    // Setting the volume is itself an operation on the card, so it comes before the count is
    // taken.
    r.setVolume(9);
    const size_t operations = rig.operationCount();
    r.applyProperties();

    EXPECT_EQ(rig.store.writeLog, kApplyWrites);
    EXPECT_EQ(rig.stored("FMSystem"), 3);
    EXPECT_EQ(rig.stored("TuneOnStartup"), 0);
    EXPECT_EQ(rig.stored("RadioVolume"), 9);
    EXPECT_EQ(rig.stored("FreqInNames"), 1);
    EXPECT_EQ(rig.stored("AnimTray"), 0);
    EXPECT_EQ(rig.stored("MuteOnExit"), 0);
    // Port choice 1 stands for 0x20F; the port itself is stored, not the number of the choice.
    EXPECT_EQ(rig.stored("FMRadioPort"), 0x20F);
    EXPECT_EQ(rig.state.Card.load(), 3);
    EXPECT_EQ(rig.state.Port.load(), 0x20F);
    EXPECT_EQ(rig.state.TuneOnStartup, 0);
    EXPECT_EQ(rig.state.MuteOnExit, 0);
    EXPECT_FALSE(rig.view.visible);
    EXPECT_EQ(rig.operationCount(), operations) << "nothing tuned, muted or set up again";
}

TEST(ReceiverApply, ReplacesAnOddPort) {
    ReceiverRig rig;
    rig.store.values["FMRadioPort"] = 768;
    Receiver& r = rig.start();
    EXPECT_EQ(rig.state.Port.load(), 768);
    // The port list still stands on choice 5, which is 0x358 (856), because 768 matched none of
    // its items. Applying without touching it therefore replaces the stored port.
    r.applyProperties();
    EXPECT_EQ(rig.stored("FMRadioPort"), 856);
    EXPECT_EQ(rig.state.Port.load(), 0x358);

    // No selection (never from the user, but guarded): the port stays.
    rig.view.properties.portChoice = -1;
    // Both ways in are tried with -1: leaving the list, and the apply that reads it.
    r.portChoiceLeft(-1);
    r.applyProperties();
    EXPECT_EQ(rig.state.Port.load(), 0x358);
    EXPECT_EQ(rig.stored("FMRadioPort"), 856);
}

// The editor's slot becomes the current station only when it holds one.
TEST(ReceiverApply, MarksTheEditorSlotOnlyWhenUsed) {
    // Slot 3 holds a station and becomes the current one. Slot 5 is empty, so the current station
    // stays 2, yet the mark goes away (0), since the editor no longer stands on it.
    const struct { int editorSlot, current, marked; } cases[] = {{3, 3, 3}, {5, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editorSlot);
        ReceiverRig rig;
        rig.putStation(2, "Two", 101700000, 1);
        rig.putStation(3, "Three", 104300000, 1);
        rig.store.values["LastStantion"] = 2;
        Receiver& r = rig.start();
        EXPECT_EQ(rig.view.markedItem, 2);
        rig.view.setEditorSlot(c.editorSlot);
        r.applyProperties();
        EXPECT_EQ(rig.state.CurrentStation, c.current);
        EXPECT_EQ(rig.view.markedItem, c.marked);
        // The next start therefore goes back to station 2, whatever the editor showed.
        EXPECT_EQ(rig.stored("LastStantion"), 2) << "the apply stores no current station";
    }
}

TEST(ReceiverApply, StoreErrorKeepsTheWindowAndTheValues) {
    ReceiverRig rig;
    rig.putStation(3, "Three", 104300000, 1);
    Receiver& r = rig.start();
    r.showWindow();
    rig.store.writeLog.clear();
    rig.store.failWrites = true;
    rig.view.properties.cardChoice = 2;
    rig.view.properties.portChoice = 0;
    rig.view.properties.frequencyInNames = false;
    // Slot 3 is used, so a successful apply would make it the current station. That it stays 1
    // below shows that this step comes after the writes.
    rig.view.setEditorSlot(3);
    r.applyProperties();

    ASSERT_EQ(rig.view.errors.size(), 1u);
    // `FMSystem` is the first key the apply writes, so the error names it and no other write
    // follows.
    EXPECT_NE(rig.view.errors[0].find("FMSystem"), std::string::npos);
    EXPECT_TRUE(rig.view.visible);
    EXPECT_TRUE(rig.store.writeLog.empty());
    EXPECT_EQ(rig.stored("FMSystem"), 0);
    // What was taken from the controls stays in effect; the rest of the apply did not run.
    EXPECT_EQ(rig.state.Card.load(), 2);
    EXPECT_EQ(rig.state.Port.load(), 0x20C);
    EXPECT_EQ(rig.state.FreqInNames, 0);
    EXPECT_EQ(rig.state.CurrentStation, 1);
    EXPECT_EQ(rig.view.markedItem, 1);
}

TEST(ReceiverApply, ALeftChoiceTakesEffectAtOnce) {
    ReceiverRig rig;
    Receiver& r = rig.start();
    r.cardChoiceLeft(3);
    EXPECT_EQ(rig.state.Card.load(), 3);
    r.setVolume(9);
    // The expected operation is worked out from the present state, so the two match only if the
    // volume went out in card 3's own sequence.
    EXPECT_EQ(rig.lastOperation(),
              expectedOperation(rig.state, [](CardDispatch& d) { d.SetVolume(9); }));
    // Port choice 2 is 0x30C.
    r.portChoiceLeft(2);
    EXPECT_EQ(rig.state.Port.load(), 0x30C);
    EXPECT_EQ(rig.store.writeLog.size(), 9u) << "nothing stored: only the first defaults";
}

TEST(ReceiverApply, APortCardChosenInARunWithoutPortRightsIsSaidToBeSimulatedOnce) {
    ReceiverRig rig;
    rig.store.values["FMSystem"] = int32_t(LinuxRadioDevice);
    // This must be set before `start()`, which builds the receiver from these dependencies.
    rig.moreDeps = [](ReceiverDeps& d) { d.portsWithheld = true; };
    Receiver& r = rig.start();
    EXPECT_TRUE(rig.accessMessages.empty());
    r.cardChoiceLeft(LinuxRadioDevice);
    EXPECT_TRUE(rig.accessMessages.empty()) << "the radio device needs no port";
    // Card 2 needs ports that this run did not take, so this is the first choice that has
    // something to tell.
    r.cardChoiceLeft(2);
    ASSERT_EQ(rig.accessMessages.size(), 1u);
    EXPECT_NE(rig.accessMessages[0].find("Access error: Kelvari started on a Linux radio device"),
              std::string::npos);
    EXPECT_NE(rig.accessMessages[0].find("simulated one until Kelvari is started again"),
              std::string::npos);
    EXPECT_EQ(rig.state.Card.load(), 2) << "the choice still takes effect";
    // Another port card and then the apply: both would have reason to say it again, so the count
    // below covers both ways.
    r.cardChoiceLeft(3);
    r.applyProperties();
    EXPECT_EQ(rig.accessMessages.size(), 1u) << "said once a run";

    ReceiverRig withRights;  // a run that took its port rights says nothing
    withRights.store.values["FMSystem"] = int32_t(LinuxRadioDevice);
    withRights.start().cardChoiceLeft(2);
    EXPECT_TRUE(withRights.accessMessages.empty());
}

// ---- Exit ----

TEST(ReceiverExit, MutesOnlyWhenChosenAndRunsOnce) {
    // The setting reads the other way round from its name: 0 mutes at exit, while 1 and other
    // values such as 3 leave the card playing.
    for (const auto& [muteOnExit, mutes] :
         {std::pair{0, true}, std::pair{1, false}, std::pair{3, false}}) {
        SCOPED_TRACE(muteOnExit);
        ReceiverRig rig;
        rig.store.values["MuteOnExit"] = muteOnExit;
        // At the default volume Aztech's level 0 would count as muted, and the check on the card
        // could not tell the cases apart.
        rig.store.values["RadioVolume"] = 9;
        Receiver& r = rig.start();
        const size_t before = rig.operationCount();
        // The copy is taken after start-up, so the defaults written there are part of it.
        const auto valuesBefore = rig.store.values;
        r.quit();
        EXPECT_EQ(rig.view.exits, 1);
        EXPECT_FALSE(rig.view.ticking);
        EXPECT_EQ(rig.operationCount(), before + (mutes ? 1 : 0));
        EXPECT_EQ(rig.card.state().muted, mutes);
        if (mutes) {
            EXPECT_EQ(rig.lastOperation(), expectedMute(rig.state));
        }
        EXPECT_TRUE(rig.store.values == valuesBefore) << "nothing stored at exit";
        // The exit path must not send a second mute or ask the view to exit twice.
        r.quit();  // a second exit changes nothing
        EXPECT_EQ(rig.view.exits, 1);
        EXPECT_EQ(rig.operationCount(), before + (mutes ? 1 : 0));
    }
}

TEST(ReceiverExit, ShowWindowShowsIt) {
    ReceiverRig rig;
    Receiver& r = rig.start();
    // Start-up leaves the window hidden, so it has to be asked for.
    EXPECT_FALSE(rig.view.visible);
    r.showWindow();
    EXPECT_TRUE(rig.view.visible);
}

}  // namespace
}  // namespace kelvari
