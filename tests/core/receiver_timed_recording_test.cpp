// Timed recordings in the receiver, over a fake wall clock and the fake sound devices: what the
// card and the speaker get for a muted and a heard one, the radio put back afterwards, a mute
// during one, what happens when another recording runs, a full disk and a clock set forward.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/settings/setting_names.h"
#include "support/fixed_time_zone.h"
#include "support/sound_rig.h"

namespace kelvari {
namespace {

using namespace std::chrono_literals;
using State = ActionOutcome::State;

struct TimedRig : testing::SoundRig {
    testing::FixedTimeZone zone{3600};
    UnixTime wall = 0;

    TimedRig() {
        auto soundDeps = moreDeps;
        moreDeps = [this, soundDeps](ReceiverDeps& d) {
            soundDeps(d);
            d.wallClock = [this] { return wall; };
            d.timeZone = &zone;
        };
        putStation(3, "Jazz", 101700000, 1);
        putStation(5, "News", 91600000, 0);
        store.values[kAudioSource] = std::string("hw:1,0");
        wall = at(6, 59);  // a Monday
    }
    Receiver& start() {
        Receiver& r = ReceiverRig::start();
        view.setVolumePosition(8);
        return r;
    }
    UnixTime at(int hour, int minute, int day = 4) const {
        return localInstant(zone, {2027, 1, day}, hour, minute);
    }
    // Ticks as the window's timer does, both clocks moving.
    void run(std::chrono::seconds length) {
        for (auto t = 0s; t < length; t += 1s) {
            now += 1s;
            ++wall;
            receiver->trayTick();
        }
    }
    ActionOutcome set(const std::string& text) {
        std::string error;
        const auto recording = parseTimedRecording(text, error);
        EXPECT_TRUE(recording) << error;
        return receiver->addTimedRecording(*recording);
    }
    bool outputOpened() {
        std::lock_guard lock(world.mutex);
        return std::find(world.opened.begin(), world.opened.end(), "default") != world.opened.end();
    }
    uint64_t heardFrames() {
        std::lock_guard lock(world.mutex);
        return world.heardFrames;
    }
    void finish() {
        ASSERT_TRUE(pumpUntil([&] { return !receiver->sound().finishing(); }));
    }
};

#ifndef _WIN32  // recording needs libsndfile, which the Windows build lacks
TEST(ReceiverTimedRecording, AMutedOneRecordsWithTheSpeakerOffThenTheRadioIsMutedAgain) {
    TimedRig rig;
    Receiver& r = rig.start();
    r.mute();
    const ActionOutcome set = rig.set("07:00,daily,3,2,muted");
    EXPECT_EQ(set, (ActionOutcome{State::Done, "recording 1: 07:00 daily, slot 3, 2 min, muted"}));
    EXPECT_EQ(rig.storedString("TimedRecording1"), "07:00,daily,3,2,muted");

    {
        std::lock_guard lock(rig.world.mutex);
        rig.world.opened.clear();  // what forwarding opened and played before the mute
        rig.world.heardFrames = 0;
    }
    rig.run(60s);
    ASSERT_TRUE(r.recording());
    EXPECT_EQ(rig.card.state().frequency, 101700000u);
    EXPECT_FALSE(rig.card.state().muted) << "the card plays into the recording";
    EXPECT_TRUE(rig.view.muteMark) << "the speaker is off: shown muted";
    EXPECT_TRUE(r.muted());
    const std::string path = r.sound().recordingPath();
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(rig.outputOpened()) << "nothing went to the speaker";
    EXPECT_EQ(rig.heardFrames(), 0u);

    rig.run(120s);
    EXPECT_FALSE(r.recording());
    EXPECT_TRUE(rig.card.state().muted) << "muted again, as before it";
    rig.finish();
    EXPECT_GT(std::filesystem::file_size(path), 0u);
    EXPECT_TRUE(rig.view.soundMessages.empty());
    EXPECT_EQ(rig.storedString("TimedRecording1"), "07:00,daily,3,2,muted") << "daily: it stays";

    // Unmuted during the next one, it is heard from then on.
    rig.wall = rig.at(7, 0, 5) - 1;
    rig.run(2s);
    ASSERT_TRUE(r.recording());
    r.unmute();
    rig.run(1s);
    EXPECT_TRUE(rig.pumpUntil([&] { return rig.heardFrames() > 0; }));
    EXPECT_TRUE(r.recording());
}
#endif

#ifndef _WIN32  // recording needs libsndfile, which the Windows build lacks
TEST(ReceiverTimedRecording, AHeardOneTunesItsStationAndGoesBackToWhatPlayedAMuteOnlySilencesIt) {
    TimedRig rig;
    Receiver& r = rig.start();
    r.chooseStation(5);
    ASSERT_FALSE(r.muted());
    rig.set("07:00,once,3,3");
    rig.run(61s);
    ASSERT_TRUE(r.recording());
    EXPECT_EQ(rig.card.state().frequency, 101700000u);
    EXPECT_FALSE(r.muted());
    EXPECT_TRUE(rig.pumpUntil([&] { return rig.heardFrames() > 0; }));
    EXPECT_EQ(rig.store.values.count("TimedRecording1"), 0u) << "a once one goes when it starts";

    // Muting (a sleep timer's, or by hand) during it turns the speaker off; the recording goes on.
    r.setSleep(1);
    rig.run(60s);
    EXPECT_FALSE(r.sleepTimer().active()) << "it ran out";
    EXPECT_TRUE(r.recording());
    EXPECT_TRUE(rig.view.muteMark);
    EXPECT_FALSE(rig.card.state().muted);
    EXPECT_TRUE(r.sound().speakerOff());

    rig.run(3min);
    EXPECT_FALSE(r.recording());
    EXPECT_EQ(rig.card.state().frequency, 91600000u) << "back to the station it played";
    EXPECT_FALSE(rig.card.state().muted);
    EXPECT_FALSE(r.muted());
    EXPECT_EQ(rig.state.CurrentStation, 5);
    rig.finish();
}
#endif

#ifndef _WIN32  // recording needs libsndfile, which the Windows build lacks
// A timed recording due while another recording runs waits for it: started after it, it
// records what is left of its own time; a recording running through all of it leaves it not
// made, said in the hint. Overlapping timed ones are refused when set.
TEST(ReceiverTimedRecording, OneDueWhileAnotherRecordingRunsWaitsForIt) {
    const struct {
        int otherEndsAfterSeconds;  // from 07:00
        bool made;
        const char* why;
    } cases[] = {
        {0, true, "nothing else runs"},
        {90, true, "a recording by hand stopped 90 s into its time"},
        {600, false, "a recording by hand ran through its whole time"},
    };
    for (const auto& c : cases) {
        TimedRig rig;
        Receiver& r = rig.start();
        rig.set("07:00,daily,3,5");
        rig.wall = rig.at(7, 0) - 1;
        if (c.otherEndsAfterSeconds) r.startRecording();
        const std::string other = r.sound().recordingPath();
        rig.run(1s + std::chrono::seconds(c.otherEndsAfterSeconds));
        if (c.otherEndsAfterSeconds) {
            EXPECT_EQ(r.sound().recordingPath(), other) << c.why << ": never two at once";
            r.stopRecording();
        }
        rig.run(1s);
        EXPECT_EQ(r.recording(), c.made) << c.why;
        EXPECT_EQ(r.timedRecordingRuns(), c.made) << c.why;
        if (c.made) {
            EXPECT_NE(r.sound().recordingPath(), other) << c.why;
            // It ends at 07:05 all the same.
            rig.run(std::chrono::seconds(rig.at(7, 5) - rig.wall - 1));
            EXPECT_TRUE(r.recording()) << c.why;
            rig.run(2s);
            EXPECT_FALSE(r.recording()) << c.why;
        } else {
            EXPECT_NE(rig.view.trayHint.find(
                          "Recording 07:00 not made: another recording ran through its time"),
                      std::string::npos)
                << c.why << ": " << rig.view.trayHint;
        }
        rig.finish();
    }

    TimedRig rig;
    rig.start();
    rig.set("07:00,daily,3,30");
    EXPECT_EQ(rig.set("07:29,mon,5,10,muted"),
              (ActionOutcome{State::Refused,
                             "it would overlap recording 1 (07:00 daily, slot 3, 30 min, heard)"}));
    EXPECT_EQ(rig.set("07:30,mon,5,10,muted").state, State::Done);
    EXPECT_EQ(rig.set("07:00,,7").message, "no station is stored in slot 7");
}
#endif

#ifndef _WIN32  // recording needs libsndfile, which the Windows build lacks
// Two daily ones set a week before summer time starts pass the overlap check, which looks at the
// coming week; on that day the first runs into the second's time, which then waits for it.
TEST(ReceiverTimedRecording, TwoThatMeetOnlyWhenSummerTimeStartsNeverRecordAtOnce) {
    testing::CentralEurope europe;
    TimedRig rig;
    const auto deps = rig.moreDeps;
    rig.moreDeps = [&europe, deps](ReceiverDeps& d) {
        deps(d);
        d.timeZone = &europe;
    };
    rig.wall = localInstant(europe, {2027, 3, 1}, 12, 0);
    Receiver& r = rig.start();
    // 01:30 to 03:30: the clock skips 02:00 to 03:00 that night.
    EXPECT_EQ(rig.set("01:30,daily,3,60").state, State::Done);
    EXPECT_EQ(rig.set("03:00,daily,5,40").state, State::Done);
    rig.wall = localInstant(europe, {2027, 3, 27}, 23, 0);
    rig.run(1s);  // the days slept through: missed
    rig.wall = localInstant(europe, {2027, 3, 28}, 1, 30) - 1;
    rig.run(2s);
    ASSERT_TRUE(r.recording());
    const std::string first = r.sound().recordingPath();
    rig.run(30min);  // 03:00 on the clock, the second's time
    EXPECT_EQ(r.sound().recordingPath(), first) << "the second waits";
    EXPECT_EQ(rig.card.state().frequency, 101700000u) << "the first's station still";
    rig.run(30min);
    ASSERT_TRUE(r.recording()) << "the second records what is left of its time";
    EXPECT_NE(r.sound().recordingPath(), first);
    EXPECT_EQ(rig.card.state().frequency, 91600000u);
    rig.run(10min);
    EXPECT_FALSE(r.recording()) << "it ends at 03:40 all the same";
    rig.finish();
}
#endif

#ifndef _WIN32  // recording needs libsndfile, which the Windows build lacks
// A user's `--record-for` during a timed recording: a longer one makes it go on, a shorter one
// does not cut it; either way it is one file, and the radio goes back at the end.
TEST(ReceiverTimedRecording, RecordForDuringOneMakesItLongerButNeverShorter) {
    const struct {
        int minutes;  // asked at 07:10
        int endsAt;   // the minute after 07:00 it stops
        const char* said;
    } cases[] = {
        {5, 30, "until its end: timed recording 1 runs longer"},
        {40, 50, "for 40 min"},
    };
    for (const auto& c : cases) {
        TimedRig rig;
        Receiver& r = rig.start();
        r.chooseStation(5);
        rig.set("07:00,daily,3,30");
        rig.run(61s);
        ASSERT_TRUE(r.recording());
        const std::string path = r.sound().recordingPath();
        rig.run(std::chrono::seconds(rig.at(7, 10) - rig.wall));
        const ActionOutcome asked = r.recordFor(c.minutes);
        EXPECT_EQ(asked.state, State::Done) << c.minutes;
        EXPECT_NE(asked.message.find(path + " " + c.said), std::string::npos) << asked.message;
        rig.run(std::chrono::seconds(rig.at(7, c.endsAt) - rig.wall - 1));
        EXPECT_TRUE(r.recording()) << c.minutes << " min: still a second before 07:" << c.endsAt;
        EXPECT_EQ(r.sound().recordingPath(), path) << c.minutes;
        rig.run(2s);
        EXPECT_FALSE(r.recording()) << c.minutes << " min: stopped at 07:" << c.endsAt;
        EXPECT_EQ(rig.state.CurrentStation, 5) << c.minutes << " min: the radio goes back";
        rig.finish();
    }
}
#endif

#ifndef _WIN32  // recording needs libsndfile, which the Windows build lacks
// An alarm during a timed recording, heard or muted, wakes to the station being recorded (the
// recording is not retuned), and the radio stays playing when the recording ends.
TEST(ReceiverTimedRecording, AnAlarmDuringOnePlaysItsStationAndTheRadioStaysOnAfterIt) {
    for (const char* mode : {"muted", "heard"}) {
        TimedRig rig;
        Receiver& r = rig.start();
        r.mute();
        rig.set(std::string("07:00,daily,3,10,") + mode);
        std::string error;
        ASSERT_EQ(r.addAlarm(*parseAlarm("07:05,daily,5,6,0", error)).state, State::Done);
        rig.run(61s);
        ASSERT_TRUE(r.recording()) << mode;
        const std::string path = r.sound().recordingPath();
        rig.run(std::chrono::seconds(rig.at(7, 5) - rig.wall + 1));
        EXPECT_EQ(rig.card.state().frequency, 101700000u) << mode << ": the recording's station";
        EXPECT_EQ(r.sound().recordingPath(), path) << mode;
        EXPECT_FALSE(r.muted()) << mode;
        EXPECT_FALSE(r.sound().speakerOff()) << mode << ": the alarm is heard";
        EXPECT_NE(rig.view.trayHint.find("Alarm: 101.7 MHz plays, as it is recorded"),
                  std::string::npos)
            << mode << ": " << rig.view.trayHint;
        rig.run(std::chrono::seconds(rig.at(7, 10) - rig.wall + 1));
        EXPECT_FALSE(r.recording()) << mode;
        EXPECT_FALSE(r.muted()) << mode << ": not muted again under the alarm";
        EXPECT_FALSE(rig.card.state().muted) << mode;
        EXPECT_EQ(rig.card.state().frequency, 101700000u) << mode << ": what the alarm played";
        rig.finish();
    }
}
#endif

#ifndef _WIN32  // the slow disk stands in for a full one on POSIX
TEST(ReceiverTimedRecording, AFullDiskEndsItWithAMessageAndTheRadioGoesBack) {
    TimedRig rig;
    Receiver& r = rig.start();
    r.mute();
    rig.set("07:00,daily,3,30,muted");
    rig.run(61s);
    ASSERT_TRUE(r.recording());
    const std::string path = r.sound().recordingPath();
    rig.disk.failWrites(-ENOSPC);
    ASSERT_TRUE(rig.pumpUntil([&] { return !r.recording(); }));
    rig.run(1s);
    EXPECT_EQ(rig.view.soundMessages,
              std::vector<std::string>{"Cannot write the recording " + path +
                                       ": No space left on device; it was stopped."});
    EXPECT_TRUE(rig.disk.closed(path)) << "closed whole";
    EXPECT_TRUE(rig.card.state().muted);
    EXPECT_FALSE(r.timedRecordingRuns());
}
#endif

#ifndef _WIN32  // recording needs libsndfile, which the Windows build lacks
// Without a sound source it is set with a warning; at its time it says why it did not start and
// leaves the radio as it was.
TEST(ReceiverTimedRecording, WithoutASourceItIsSetWithAWarningAndAtItsTimeSaysWhyNot) {
    TimedRig rig;
    rig.store.values.erase(kAudioSource);  // an ISA card: none unless chosen
    Receiver& r = rig.start();
    r.mute();
    EXPECT_EQ(rig.set("07:00,daily,3,10,muted").message,
              "recording 1: 07:00 daily, slot 3, 10 min, muted (no sound source is chosen yet: "
              "choose one in the Sound panel, or it will not record)");
    rig.run(61s);
    EXPECT_FALSE(r.recording());
    EXPECT_EQ(rig.view.soundMessages,
              std::vector<std::string>{"The timed recording 07:00 daily, slot 3, 10 min, muted did "
                                       "not start: Automatic: none for this card: choose a "
                                       "capture device in the Sound panel to record."});
    EXPECT_NE(rig.view.trayHint.find("Recording 07:00 not made"), std::string::npos)
        << rig.view.trayHint;
    EXPECT_TRUE(rig.card.state().muted) << "muted again, as before";
    EXPECT_TRUE(r.muted());
    EXPECT_FALSE(r.sound().speakerOff());
}

// Its length is counted on the steady clock: the wall clock set forward or back during it
// neither cuts it nor starts it again.
TEST(ReceiverTimedRecording, AClockSetDuringItNeitherCutsItNorStartsItAgain) {
    TimedRig rig;
    Receiver& r = rig.start();
    rig.set("07:00,daily,3,10");
    rig.run(61s);
    ASSERT_TRUE(r.recording());
    const std::string path = r.sound().recordingPath();
    rig.wall += 3600;  // set forward an hour
    rig.run(60s);
    EXPECT_TRUE(r.recording());
    rig.wall = rig.at(6, 59);  // and back before its start
    rig.run(3min);
    EXPECT_EQ(r.sound().recordingPath(), path);
    rig.run(6min);
    EXPECT_FALSE(r.recording()) << "ten minutes after it started";
    rig.run(3min);
    EXPECT_FALSE(r.recording()) << "07:00 came again on the clock set back: not recorded twice";
    rig.finish();
}
#endif

TEST(ReceiverTimedRecording, StoredOnesComeBackAtTheNextStartAndUnreadableOnesAreShown) {
    TimedRig rig;
    rig.store.values["TimedRecording2"] = std::string("07:00,daily,3,10,loud");
    Receiver& first = rig.start();
    EXPECT_EQ(rig.view.errors,
              std::vector<std::string>{"Timed recording 2 in the settings cannot be read (a "
                                       "recording is heard or muted, not 'loud'). It does not "
                                       "record; it stays as it is until removed."});
    EXPECT_EQ(rig.set("08:00,weekdays,5,15").message,
              "recording 1: 08:00 mon-fri, slot 5, 15 min, heard");
    EXPECT_EQ(rig.set("09:00,weekdays,5,15").message,
              "recording 3: 09:00 mon-fri, slot 5, 15 min, heard");
    EXPECT_EQ(first.removeTimedRecording(3).message, "timed recording 3 removed");
    EXPECT_EQ(first.removeTimedRecording(3).message, "there is no timed recording 3");
    Receiver& second = rig.restart();
    EXPECT_EQ(second.timedRecordingListing(),
              "1: 08:00 mon-fri, slot 5, 15 min, heard; next Mon 2027-01-04 08:00\n"
              "2: cannot be read (a recording is heard or muted, not 'loud')");
    EXPECT_EQ(second.removeTimedRecording(2).state, State::Done);
    EXPECT_EQ(rig.store.values.count("TimedRecording2"), 0u);
}

}  // namespace
}  // namespace kelvari
