// The receiver's sound: the stored choices, forwarding that follows mute, recording and the
// sleep timer, over the fake view and the fake sound devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#ifndef _WIN32
#include <sndfile.h>

#include "support/fake_radio_device_session.h"
#endif

#include "core/recording_sign.h"
#include "platform/settings/setting_names.h"
#include "support/sound_rig.h"

namespace kelvari {
namespace {

using namespace std::chrono_literals;
using testing::ReceiverRig;
using testing::SoundRig;

TEST(ReceiverSound, OlderFilesKeepForwardingOffForTheCardsAndTheChoicesAreStoredOnApply) {
    SoundRig rig;
    Receiver& r = rig.start();
    EXPECT_EQ(rig.view.properties.audioSource, "auto");
    EXPECT_EQ(rig.view.properties.audioOutput, "default");
    EXPECT_FALSE(r.sound().forwarding());  // an ISA card: its sound comes on a cable
    EXPECT_TRUE(rig.world.opened.empty());

    r.applyProperties();  // nothing chosen: no new values in the file
    EXPECT_EQ(rig.store.values.count(kAudioSource), 0u);
    EXPECT_EQ(rig.store.values.count(kAudioOutput), 0u);

    rig.view.properties.audioSource = "hw:1,0";
    r.applyProperties();
    EXPECT_EQ(rig.storedString(kAudioSource), "hw:1,0");
    EXPECT_EQ(rig.store.values.count(kAudioOutput), 0u);
    EXPECT_TRUE(r.sound().forwarding());
    // The devices open on the forwarder's thread.
    EXPECT_TRUE(rig.pumpUntil([&] {
        std::lock_guard lock(rig.world.mutex);
        return rig.world.opened == std::vector<std::string>{"hw:1,0", "default"};
    }));

    rig.restart();
    EXPECT_EQ(rig.view.properties.audioSource, "hw:1,0");
    EXPECT_TRUE(rig.receiver->sound().forwarding());
}

TEST(ReceiverSound, ForwardingFollowsMuteAndStopsAtTheExit) {
    SoundRig rig;
    rig.store.values[kAudioSource] = std::string("hw:1,0");
    rig.store.values[kAudioOutput] = std::string("hw:0");
    Receiver& r = rig.start();
    EXPECT_TRUE(r.sound().forwarding());
    EXPECT_EQ(r.sound().route(), (SoundRoute{"hw:1,0", "hw:0"}));
    r.toggleMute();
    EXPECT_FALSE(r.sound().forwarding());
    r.toggleMute();
    EXPECT_TRUE(r.sound().forwarding());
    r.quit();
    EXPECT_FALSE(r.sound().forwarding());

    // A source that goes away is said so, and the radio stays unmuted.
    SoundRig gone;
    gone.store.values[kAudioSource] = std::string("hw:1,0");
    gone.world.captureVanishesAt = 20;
    Receiver& g = gone.start();
    ASSERT_TRUE(gone.pumpUntil([&] { return !gone.view.soundMessages.empty(); }));
    EXPECT_EQ(gone.view.soundMessages,
              std::vector<std::string>{"The sound source 'hw:1,0' stopped: No such device"});
    EXPECT_FALSE(g.muted());
}

TEST(ReceiverSound, TheSleepTimerMutesAtItsTimeAndTheHintCountsDown) {
    SoundRig rig;
    rig.putStation(1, "Jazz", 101800000, 1);
    rig.store.values[kLastStantion] = 1;
    Receiver& r = rig.start();
    EXPECT_EQ(rig.view.trayHint, "Jazz");
    r.setSleep(15);
    EXPECT_EQ(rig.view.sleepMinutes, 15);
    EXPECT_EQ(rig.view.trayHint, "Jazz\nSleep in 15 min");
    rig.now += 10min;
    r.trayTick();
    EXPECT_EQ(rig.view.trayHint, "Jazz\nSleep in 5 min");
    EXPECT_FALSE(r.muted());
    rig.now += 5min - 1ms;
    r.trayTick();
    EXPECT_FALSE(r.muted());
    rig.now += 1ms;
    r.trayTick();
    EXPECT_TRUE(r.muted());
    EXPECT_TRUE(rig.view.muteMark);
    EXPECT_EQ(rig.view.sleepMinutes, 0);
    EXPECT_EQ(rig.view.trayHint, "Jazz");
    EXPECT_EQ(rig.lastOperation(), testing::expectedMute(r.state()));

    // Off, and out of range.
    r.setSleep(30);
    r.setSleep(0);
    rig.now += 1h;
    r.toggleMute();
    r.trayTick();
    EXPECT_FALSE(r.muted());
    r.setSleep(-1);
    EXPECT_EQ(rig.view.soundMessages,
              std::vector<std::string>{"the sleep timer takes 0 to 1440 minutes, not -1"});
}

TEST(ReceiverSound, RecordingWithoutASourceOrWhileMutedSaysWhy) {
    SoundRig rig;
    Receiver& r = rig.start();
    r.toggleRecording();
    r.toggleMute();
    rig.view.properties.audioSource = "hw:1,0";
    r.applyProperties();
    r.toggleRecording();
    EXPECT_EQ(rig.view.soundMessages,
              (std::vector<std::string>{"Automatic: none for this card: choose a capture device in "
                                        "the Sound panel to record.",
                                        "The radio is muted: unmute it to record."}));
    EXPECT_FALSE(r.recording());
    EXPECT_FALSE(rig.view.recording);
}

// A command from another start gets the reason as its answer, and the window shows none; one
// that arrives while the access message is open waits and is answered as queued.
TEST(ReceiverSound, RecordingAskedByAnotherStartAnswersInsteadOfShowing) {
    using State = ActionOutcome::State;
    SoundRig rig;
    Receiver& r = rig.start();
    EXPECT_EQ(r.startRecordingAsked(),
              (ActionOutcome{State::Refused,
                             "Automatic: none for this card: choose a capture device "
                             "in the Sound panel to record."}));
    rig.view.properties.audioSource = "hw:1,0";
    r.applyProperties();
    r.mute();
    EXPECT_EQ(r.startRecordingAsked(),
              (ActionOutcome{State::Refused, "The radio is muted: unmute it to record."}));
    EXPECT_EQ(r.stopRecordingAsked(), (ActionOutcome{State::Done, "nothing was being recorded"}));
    EXPECT_TRUE(rig.view.soundMessages.empty());
    EXPECT_FALSE(r.recording());

    SoundRig starting;
    starting.accessGranted = false;
    ActionOutcome queued;
    starting.duringAccessMessage = [&] { queued = starting.receiver->startRecordingAsked(); };
    starting.start();
    EXPECT_EQ(queued.state, State::Queued);
    starting.view.runWaiting();
    // It ran as the tray's item would: the refusal is shown.
    EXPECT_EQ(starting.view.soundMessages,
              std::vector<std::string>{"Automatic: none for this card: choose a capture device "
                                       "in the Sound panel to record."});
}

// The Sound panel says what Automatic finds for the card chosen; None chosen on purpose keeps
// its own message.
TEST(ReceiverSound, TheAutomaticSourceSaysWhatItFindsForTheCard) {
    EXPECT_EQ(automaticSourceText(false, "", std::nullopt), "Automatic: none for this card");
    EXPECT_EQ(automaticSourceText(true, "", std::nullopt),
              "Automatic: none without a radio device");
    EXPECT_EQ(automaticSourceText(true, "/dev/radio0", std::string("hw:CARD=Radio,DEV=0")),
              "Automatic: hw:CARD=Radio,DEV=0, the receiver's own");
    EXPECT_EQ(automaticSourceText(true, "/dev/radio0", std::nullopt),
              "Automatic: none found for /dev/radio0");

    SoundRig rig;
    Receiver& r = rig.start();
    EXPECT_EQ(rig.view.automaticSources, std::vector<std::string>{"Automatic: none for this card"});
    rig.view.properties.audioSource = "none";
    r.applyProperties();
    r.toggleRecording();
    EXPECT_EQ(rig.view.soundMessages,
              std::vector<std::string>{
                  "No sound source is chosen: choose one in the Sound panel to record."});
}

#ifndef _WIN32  // recording needs libsndfile, which the Windows build lacks
TEST(ReceiverSound, RecordsIntoTheMusicFolderUnderTheStationsNameUntilMuted) {
    SoundRig rig;
    rig.putStation(2, "Jazz", 101800000, 1);
    rig.store.values[kLastStantion] = 2;
    rig.store.values[kAudioSource] = std::string("hw:1,0");
    Receiver& r = rig.start();
    r.toggleRecording();
    EXPECT_TRUE(r.recording());
    EXPECT_TRUE(rig.view.recording);
    const std::string path = r.sound().recordingPath();
    EXPECT_EQ(path, (rig.music / "Jazz 2026-12-24 22-00-00.flac").string());
    std::this_thread::sleep_for(30ms);
    r.mute();
    EXPECT_FALSE(r.recording());
    EXPECT_FALSE(rig.view.recording);
    EXPECT_GT(std::filesystem::file_size(path), 0u);

    // Off the station's frequency, the frequency names it.
    r.tuneTo(95000000);
    r.toggleRecording();
    EXPECT_EQ(r.sound().recordingPath(),
              (rig.music / "95.00 MHz 2026-12-24 22-00-00.flac").string());
    r.toggleRecording();
    EXPECT_FALSE(r.recording());
    EXPECT_TRUE(rig.view.soundMessages.empty());

    // Asked by another start: it says where it records and what it kept.
    const ActionOutcome started = r.startRecordingAsked();
    EXPECT_EQ(started.state, ActionOutcome::State::Done);
    EXPECT_EQ(started.message, "recording into " + r.sound().recordingPath());
    EXPECT_EQ(r.startRecordingAsked().state, ActionOutcome::State::Done) << "already recording";
    const std::string kept = r.sound().recordingPath();
    EXPECT_EQ(r.stopRecordingAsked(),
              (ActionOutcome{ActionOutcome::State::Done,
                             "the recording is being finished into " + kept}));
    ASSERT_TRUE(rig.pumpUntil([&] { return !r.sound().finishing(); }));
    EXPECT_TRUE(rig.view.soundMessages.empty());
}

// --record-for: it records for the minutes asked, then stops by itself; stopped by hand
// earlier, a later recording is not cut at the old time.
TEST(ReceiverSound, ARecordingForMinutesStopsAtItsTime) {
    SoundRig rig;
    rig.store.values[kAudioSource] = std::string("hw:1,0");
    Receiver& r = rig.start();
    const ActionOutcome started = r.recordFor(2);
    EXPECT_EQ(started.state, ActionOutcome::State::Done) << started.message;
    EXPECT_EQ(started.message, "recording into " + r.sound().recordingPath() + " for 2 min");
    rig.now += 119s;
    r.trayTick();
    EXPECT_TRUE(r.recording());
    rig.now += 1s;
    r.trayTick();
    EXPECT_FALSE(r.recording());
    ASSERT_TRUE(rig.pumpUntil([&] { return !r.sound().finishing(); }));

    r.recordFor(1);
    r.stopRecording();
    ASSERT_TRUE(rig.pumpUntil([&] { return !r.sound().finishing(); }));
    r.startRecording();
    rig.now += 2min;
    r.trayTick();
    EXPECT_TRUE(r.recording()) << "one started by hand runs on";
    r.stopRecording();
    ASSERT_TRUE(rig.pumpUntil([&] { return !r.sound().finishing(); }));
    EXPECT_TRUE(rig.view.soundMessages.empty());
}

// While a recording runs the hint and the window say so, with its time, a new text each
// second; once it ends the hint is the station's again.
TEST(ReceiverSound, ARecordingShowsItsTimeAndFileInTheHintAndTheWindow) {
    SoundRig rig;
    rig.putStation(2, "Jazz", 101800000, 1);
    rig.store.values[kLastStantion] = 2;
    rig.store.values[kAudioSource] = std::string("hw:1,0");
    Receiver& r = rig.start();
    r.toggleRecording();
    const std::string line = "Recording 0:00 into Jazz 2026-12-24 22-00-00.flac";
    EXPECT_EQ(rig.view.trayHint, "Jazz\n" + line);
    EXPECT_EQ(rig.view.recordingLines, (std::vector<std::string>{line}));
    rig.now += 400ms;
    r.trayTick();
    EXPECT_EQ(rig.view.recordingLines.size(), 1u) << "the same second, no new text";
    rig.now += 754s;
    r.trayTick();
    EXPECT_EQ(rig.view.trayHint, "Jazz\nRecording 12:34 into Jazz 2026-12-24 22-00-00.flac");
    r.setSleep(15);
    EXPECT_EQ(rig.view.trayHint,
              "Jazz\nRecording 12:34 into Jazz 2026-12-24 22-00-00.flac\nSleep in 15 min");
    r.setSleep(0);
    r.toggleRecording();
    EXPECT_EQ(rig.view.trayHint, "Jazz");
    EXPECT_EQ(rig.view.recordingLines.back(), "");
}

TEST(ReceiverSound, TheRecordingLineCountsMinutesThenHours) {
    using std::chrono::seconds;
    EXPECT_EQ(recordingLine(seconds(0), "a.flac"), "Recording 0:00 into a.flac");
    EXPECT_EQ(recordingLine(seconds(754), "a.flac"), "Recording 12:34 into a.flac");
    EXPECT_EQ(recordingLine(seconds(3599), "a.flac"), "Recording 59:59 into a.flac");
    EXPECT_EQ(recordingLine(seconds(3600 + 62), "a.flac"), "Recording 1:01:02 into a.flac");
}

// Neither the tray's stop nor another start's waits for a slow disk: the answer says the file is
// being finished, and a problem doing so shows in the window once it is known. The exit waits.
TEST(ReceiverSound, AStopDoesNotWaitForTheDiskButTheExitDoes) {
    using State = ActionOutcome::State;
    SoundRig rig;
    rig.store.values[kAudioSource] = std::string("hw:1,0");
    Receiver& r = rig.start();
    ASSERT_EQ(r.startRecordingAsked().state, State::Done);
    const std::string asked = r.sound().recordingPath();
    rig.disk.failCloses(-EIO);
    rig.disk.shut();
    ASSERT_TRUE(rig.disk.waitUntilHeld(asked));
    EXPECT_EQ(r.stopRecordingAsked(),
              (ActionOutcome{State::Done, "the recording is being finished into " + asked}));
    EXPECT_FALSE(rig.disk.closed(asked));
    EXPECT_FALSE(rig.view.recording);

    // From the tray, and a new recording while the first still waits for the disk.
    r.toggleRecording();
    const std::string fromTray = r.sound().recordingPath();
    EXPECT_NE(fromTray, asked);
    ASSERT_TRUE(rig.disk.waitUntilHeld(fromTray));
    r.toggleRecording();
    EXPECT_FALSE(r.recording());
    rig.pumpUntil([] { return true; });
    EXPECT_TRUE(rig.view.soundMessages.empty());

    rig.disk.open();
    ASSERT_TRUE(rig.pumpUntil([&] { return !r.sound().finishing(); }));
    // The two files end in either order.
    std::vector<std::string> messages = rig.view.soundMessages;
    std::vector<std::string> expected = {
        "Cannot finish the recording " + asked + ": Input/output error.",
        "Cannot finish the recording " + fromTray + ": Input/output error."};
    std::sort(messages.begin(), messages.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(messages, expected);

    // The exit: one stopped and still finishing, one still running; both are closed first.
    rig.disk.failCloses(0);
    r.toggleRecording();
    const std::string stopped = r.sound().recordingPath();
    rig.disk.shut();
    ASSERT_TRUE(rig.disk.waitUntilHeld(stopped));
    r.toggleRecording();
    r.toggleRecording();
    const std::string running = r.sound().recordingPath();
    ASSERT_TRUE(rig.disk.waitUntilHeld(running));
    std::thread opener([&] {
        std::this_thread::sleep_for(50ms);
        rig.disk.open();
    });
    r.quit();
    EXPECT_TRUE(rig.disk.closed(stopped)) << "the exit did not wait";
    EXPECT_TRUE(rig.disk.closed(running)) << "the exit did not wait";
    opener.join();
}

// A recording that ended by itself before the stop came: the answer is why, said once.
TEST(ReceiverSound, AStopAfterTheRecordingEndedByItselfAnswersWhy) {
    SoundRig rig;
    rig.store.values[kAudioSource] = std::string("hw:1,0");
    Receiver& r = rig.start();
    ASSERT_EQ(r.startRecordingAsked().state, ActionOutcome::State::Done);
    const std::string path = r.sound().recordingPath();
    rig.disk.failWrites(-ENOSPC);
    // Closed by its thread, which has posted its report; that is not run yet.
    ASSERT_TRUE(rig.disk.waitUntilClosed(path));
    ASSERT_TRUE(rig.waitForPost());
    EXPECT_EQ(r.stopRecordingAsked(),
              (ActionOutcome{ActionOutcome::State::Refused,
                             "Cannot write the recording " + path +
                                 ": No space left on device; it was stopped."}));
    rig.pumpUntil([] { return true; });
    EXPECT_TRUE(rig.view.soundMessages.empty());
    EXPECT_FALSE(rig.view.recording);
}

TEST(ReceiverSound, TheRecordingsFormatIsTheStoredChoiceUnlessTheCommandNamesOne) {
    SoundRig rig;
    rig.store.values[kAudioSource] = std::string("hw:1,0");
    rig.store.values[kRecordFormat] = std::string("aiff");  // not one we write: FLAC
    Receiver& r = rig.start();
    EXPECT_EQ(rig.view.properties.recordFormat, SoundFileFormat::Flac);
    const auto recordedAs = [&](std::optional<SoundFileFormat> format) {
        EXPECT_EQ(r.startRecordingAsked(format).state, ActionOutcome::State::Done);
        const std::string path = r.sound().recordingPath();
        r.stopRecordingAsked();
        return std::filesystem::path(path).extension().string();
    };
    EXPECT_EQ(recordedAs(std::nullopt), ".flac");

    rig.view.properties.recordFormat = SoundFileFormat::OggVorbis;
    r.applyProperties();
    EXPECT_EQ(rig.storedString(kRecordFormat), "ogg");
    EXPECT_EQ(recordedAs(std::nullopt), ".ogg");
    EXPECT_EQ(recordedAs(SoundFileFormat::Wav), ".wav");
    EXPECT_EQ(r.recordFormat(), SoundFileFormat::OggVorbis) << "a command's format is its own";

    rig.restart();
    EXPECT_EQ(rig.view.properties.recordFormat, SoundFileFormat::OggVorbis);
}

// On a radio device the recording's tags carry what the station sends as it starts: the song
// where RadioText+ tags it, the station's name then the album; read back from the file.
TEST(ReceiverSound, ARecordingOnARadioDeviceIsTaggedWithTheSongTheStationSends) {
    SoundRig rig;
    testing::FakeRadioDeviceSession devices;
    rig.radioDevices = &devices;
    rig.store.values[kFMSystem] = int32_t(LinuxRadioDevice);
    rig.putStation(2, "Jazz", 101800000, 1);
    rig.store.values[kLastStantion] = 2;
    rig.store.values[kAudioSource] = std::string("hw:1,0");
    Receiver& r = rig.start();
    const auto tagsOfARecording = [&] {
        r.startRecording();
        const std::string path = r.sound().recordingPath();
        std::this_thread::sleep_for(30ms);
        r.stopRecording();
        EXPECT_TRUE(rig.pumpUntil([&] { return !r.sound().finishing(); }));
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        EXPECT_TRUE(f) << sf_strerror(nullptr);
        std::vector<std::string> tags;
        for (const int kind : {SF_STR_ARTIST, SF_STR_TITLE, SF_STR_ALBUM}) {
            const char* tag = f ? sf_get_string(f, kind) : nullptr;
            tags.push_back(tag ? tag : "(none)");
        }
        if (f) sf_close(f);
        std::filesystem::remove(path);
        return tags;
    };
    using Tags = std::vector<std::string>;
    devices.send("JAZZ FM ", "Now: Dave Brubeck - Take Five");
    devices.sendSong("Dave Brubeck", "Take Five");
    EXPECT_EQ(tagsOfARecording(), (Tags{"Dave Brubeck", "Take Five", "Jazz"}));
    devices.sendSong("", "");
    EXPECT_EQ(tagsOfARecording(), (Tags{"Jazz", "Now: Dave Brubeck - Take Five", "(none)"}));
    EXPECT_TRUE(rig.view.soundMessages.empty());
}

TEST(ReceiverSound, FilesWithoutARecordFormatGainNoneUntilOneIsChosen) {
    SoundRig rig;
    Receiver& r = rig.start();
    r.applyProperties();
    EXPECT_EQ(rig.store.values.count(kRecordFormat), 0u);
    rig.view.properties.recordFormat = SoundFileFormat::Wav;
    r.applyProperties();
    EXPECT_EQ(rig.storedString(kRecordFormat), "wav");
}
#endif

}  // namespace
}  // namespace kelvari
