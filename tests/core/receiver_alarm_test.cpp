// Alarms in the receiver: what the card receives when one plays (silent first, then the volume
// step by step), the sleep timer it turns off, what the tray hint says of a missed one, and
// what is stored.
#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

#include "core/receiver/receiver.h"
#include "support/fake_receiver_view.h"
#include "support/fixed_time_zone.h"

namespace kelvari {
namespace {

using namespace std::chrono_literals;

// A receiver whose two clocks are plain fields: a test jumps the wall clock by assigning it, and
// run() moves both together. The fixed zone keeps local times the same on every machine.
struct AlarmRig : testing::ReceiverRig {
    testing::FixedTimeZone zone{3600};
    UnixTime wall = 0;
    std::chrono::steady_clock::time_point steady{};
    // The card's (level, muted) each time one of them changed.
    std::vector<std::pair<int, bool>> heard;

    AlarmRig() {
        // The receiver's clocks read the rig's fields through this pointer at each call, so a new
        // value takes effect at the next tick. It has to be set before the receiver is started.
        moreDeps = [this](ReceiverDeps& d) {
            d.wallClock = [this] { return wall; };
            d.timeZone = &zone;
            d.sleepClock = [this] { return steady; };
        };
        putStation(3, "Jazz", 101700000, 1);
        store.values[kFMSystem] = int32_t(RadioTrack);
        wall = localInstant(zone, {2027, 1, 4}, 6, 0);  // a Monday
    }
    // Ticks as the window's timer does, for `length`.
    void run(std::chrono::milliseconds length, std::chrono::milliseconds step = 100ms) {
        for (auto t = 0ms; t < length; t += step) {
            steady += step;
            // The wall clock gains one second whenever the steady clock lands on a whole one: with
            // 100 ms steps, at every tenth tick. A step has to divide a second evenly or be one
            // second, as a longer one would leave the wall clock behind.
            if (steady.time_since_epoch() % 1s == 0s) ++wall;
            receiver->trayTick();
            note();
        }
    }
    // Keeps changes only, so a level held over many ticks appears once. A test calls it before
    // run() when it wants the state before the first tick in the list.
    void note() {
        const auto s = card.state();
        if (heard.empty() || heard.back() != std::pair(s.volume, s.muted))
            heard.emplace_back(s.volume, s.muted);
    }
    // Day 4 is the Monday on which the rig starts, at 06:00.
    UnixTime at(int hour, int minute, int day = 4) {
        return localInstant(zone, {2027, 1, day}, hour, minute);
    }
};

TEST(ReceiverAlarm, PlaysSilentFirstThenFadesUpAStepASecondAndTheSleepTimerDoesNotCutIt) {
    AlarmRig rig;
    Receiver& r = rig.start();
    rig.view.setVolumePosition(12);
    r.setSleep(15);
    r.mute();
    std::string error;
    // The fields are time, days, slot, volume and fade in seconds; the message below spells them
    // out.
    const ActionOutcome set = r.addAlarm(*parseAlarm("07:00,daily,3,8,8", error));
    EXPECT_EQ(set.state, ActionOutcome::State::Done) << set.message;
    EXPECT_EQ(set.message, "alarm 1: 07:00 daily, slot 3, volume 8, fade 8 s");
    EXPECT_EQ(rig.storedString("Alarm1"), "07:00,daily,3,8,8");

    // One second early, so the muted state is noted before the alarm. The tenth tick reaches
    // 07:00, and the nine seconds left cover the eight steps of the fade.
    rig.wall = rig.at(7, 0) - 1;
    rig.note();
    rig.run(10s);
    // Level 0 before it sounds (never the 12 set before), then one step a second up to 8.
    EXPECT_EQ(rig.heard, (std::vector<std::pair<int, bool>>{{12, true},
                                                            {0, false},
                                                            {1, false},
                                                            {2, false},
                                                            {3, false},
                                                            {4, false},
                                                            {5, false},
                                                            {6, false},
                                                            {7, false},
                                                            {8, false}}));
    EXPECT_EQ(rig.card.state().frequency, 101700000u);
    EXPECT_EQ(rig.state.CurrentStation, 3);
    EXPECT_EQ(rig.view.volume, 8);
    EXPECT_FALSE(r.muted());
    EXPECT_FALSE(r.sleepTimer().active()) << "the alarm turned the sleep timer off";
    EXPECT_EQ(rig.view.sleepMinutes, 0);
    // Longer than the 15 minutes the sleep timer was set to, so a timer still running would have
    // muted the radio by now.
    rig.run(20min, 1s);
    EXPECT_FALSE(r.muted()) << "no sleep timer ran out over the alarm";
    EXPECT_EQ(rig.storedString("Alarm1"), "07:00,daily,3,8,8") << "a daily alarm stays";
}

// --wake: what an alarm does, now: silent first, up to the slider's volume over the fade.
TEST(ReceiverAlarm, WakePlaysNowAsAnAlarmDoes) {
    AlarmRig rig;
    Receiver& r = rig.start();
    rig.view.setVolumePosition(4);
    r.setSleep(30);
    r.mute();
    rig.note();
    // The argument is the fade in seconds; the volume to reach comes from the slider, set to 4
    // above. No alarm is stored for it.
    EXPECT_EQ(r.wake(4).message, "waking up to volume 4 over 4 s");
    rig.run(5s);
    EXPECT_EQ(rig.heard,
              (std::vector<std::pair<int, bool>>{
                  {4, true}, {0, false}, {1, false}, {2, false}, {3, false}, {4, false}}));
    EXPECT_FALSE(r.sleepTimer().active());
}

TEST(ReceiverAlarm, AVolumeMovedByHandEndsTheFade) {
    AlarmRig rig;
    Receiver& r = rig.start();
    std::string error;
    // The empty slot field leaves the tuned station playing. Ten levels over ten seconds make one
    // step a second.
    r.addAlarm(*parseAlarm("07:00,daily,,10,10", error));
    rig.wall = rig.at(7, 0);
    // Stops between two steps: the alarm starts at the first tick, at 0.1 s, and three whole
    // seconds have passed since, hence level 3.
    rig.run(3500ms);
    EXPECT_EQ(rig.view.volume, 3);
    rig.view.setVolumePosition(5);
    // Long enough for the fade to have reached 10, had it gone on after the slider was moved.
    rig.run(10s);
    EXPECT_EQ(rig.view.volume, 5);
}

TEST(ReceiverAlarm, OneMissedWhileAsleepIsToldInTheHintAndAOnceAlarmGoesFromTheFile) {
    AlarmRig rig;
    Receiver& r = rig.start();
    std::string error;
    r.addAlarm(*parseAlarm("07:00,once,3", error));
    // "once" is stored as the date it falls on, today because it is still 06:00. The volume left
    // out stays empty, and the fade left out is written as 30.
    EXPECT_EQ(rig.storedString("Alarm1"), "07:00,2027-01-04,3,,30");
    rig.note();
    const auto before = rig.heard.size();
    // Suspended at 06:50, woken at 07:01.
    rig.wall = rig.at(7, 1);
    rig.run(1s);
    EXPECT_EQ(rig.view.trayHint, "Alarm 07:00 missed (Mon 2027-01-04)");
    EXPECT_EQ(rig.heard.size(), before) << "nothing played";
    // A once alarm is used up even when it was missed, so its value leaves the store and the
    // listing is empty.
    EXPECT_EQ(rig.store.values.count("Alarm1"), 0u);
    EXPECT_EQ(r.alarmListing(), "no alarms are set");
}

// A file from a later version, or edited by hand, does not bring up a box for each value.
TEST(ReceiverAlarm, SeveralUnreadableValuesAreOneMessageNamingEach) {
    AlarmRig rig;
    // Placed in the store before the start, since that is when the values are read and the message
    // is shown.
    rig.store.values["Alarm2"] = std::string("25:00");
    rig.store.values["Alarm7"] = std::string("07:00,someday");
    rig.store.values["TimedRecording3"] = std::string("07:00,,,0");
    rig.start();
    ASSERT_EQ(rig.view.errors.size(), 1u);
    EXPECT_EQ(rig.view.errors[0],
              "3 alarms and timed recordings in the settings cannot be read; they do not play or "
              "record and stay as they are until removed:\n"
              "Alarm 2: '25:00' is not a time of day from 00:00 to 23:59\n"
              "Alarm 7: 'someday' is not once, daily, weekdays, weekend or days such as mon-fri "
              "or sat+sun\n"
              "Timed recording 3: the recording's length is 1 to 1440 minutes, not '0'");
    EXPECT_EQ(std::get<std::string>(rig.store.values["Alarm2"]), "25:00") << "kept as it is";
}

TEST(ReceiverAlarm, RefusedWithTheReasonAndKeptFromTheFile) {
    AlarmRig rig;
    rig.store.values["Alarm4"] = std::string("06:30,weekdays,,5,60");
    // The hour lacks its leading zero, which makes the value unreadable, while Alarm4 beside it is
    // read and kept.
    rig.store.values["Alarm5"] = std::string("6:30");
    Receiver& r = rig.start();
    ASSERT_EQ(rig.view.errors.size(), 1u);
    EXPECT_NE(rig.view.errors[0].find("Alarm 5 in the settings cannot be read"), std::string::npos);
    std::string error;
    // The text itself parses; the refusal comes from addAlarm, which finds nothing stored in slot
    // 7.
    const ActionOutcome empty = r.addAlarm(*parseAlarm("07:00,daily,7", error));
    EXPECT_EQ(empty.state, ActionOutcome::State::Refused);
    EXPECT_EQ(empty.message, "no station is stored in slot 7");
    EXPECT_EQ(r.removeAlarm(9).message, "there is no alarm 9");
    // An alarm that could not be read can still be removed by its number, and this is what takes
    // its value out of the store.
    EXPECT_EQ(r.removeAlarm(5).state, ActionOutcome::State::Done);
    EXPECT_EQ(rig.store.values.count("Alarm5"), 0u);
    EXPECT_EQ(
        r.alarmListing(),
        "4: 06:30 mon-fri, the station tuned, volume 5, fade 60 s; next Mon 2027-01-04 06:30");
    // The file's alarm plays after a restart too.
    r.quit();
    // The receiver starts again on the same store, so Alarm4 has to come from there. The check
    // after it goes through the rig's view, not through the earlier reference.
    rig.restart();
    rig.wall = rig.at(6, 30);
    // The first tick falls one second past 06:30, which still plays rather than counting as
    // missed. The other 60 seconds are the whole fade up to 5.
    rig.run(61s, 1s);
    EXPECT_EQ(rig.view.volume, 5);
}

}  // namespace
}  // namespace kelvari
