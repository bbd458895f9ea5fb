/*
 * Checks how the radio's sound is routed, forwarded and recorded, using a fake sound system and
 * real files in a temporary folder. Two plain functions are tested by table first; the rest drives
 * a RadioSound through its route, its playing state and its recordings. What the sound threads
 * report is posted to a queue that runs only when a test pumps it, and the listener's calls land
 * in one list of events that is compared in order. The fixture is declared before the RadioSound
 * that refers to it, so it outlives it. Tests that write a recording are built outside Windows
 * only.
 */
#include "core/radio_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "support/fake_sound_system.h"
#include "support/posted_calls.h"
#ifndef _WIN32
#include <sndfile.h>

#include "support/slow_disk.h"
#endif

namespace kelvari {
namespace {

using namespace std::chrono_literals;

TEST(SoundRoute, StoredValuesMeanAutomaticNoneOrADevice) {
    using S = std::optional<std::string>;
    const auto radioCard = [] { return S("plughw:CARD=Radio,DEV=0"); };
    // A radio device that has no sound card of its own: the lookup exists but answers nothing,
    // unlike the empty function below.
    const auto noCard = [] { return S(); };
    // Left empty on purpose: calling an empty std::function throws, so resolveSoundRoute has to
    // test it before asking for the device's card.
    const std::function<S()> isaFamily;
    struct Case {
        const char* what;
        S source, output;
        std::function<S()> device;
        SoundRoute route;
    };
    // An absent output and an empty one both become "default". An absent source and "auto" both
    // ask the device, while "none" gives no source even where the device has a card.
    const Case cases[] = {
        // Files from before the values: automatic, which is off for the ISA families.
        {"older file, ISA card", {}, {}, isaFamily, {{}, "default"}},
        {"older file, radio device", {}, {}, radioCard, {"plughw:CARD=Radio,DEV=0", "default"}},
        {"auto, radio device without a card", "auto", "", noCard, {{}, "default"}},
        {"none", "none", "default", radioCard, {{}, "default"}},
        {"a line input for an ISA card", "hw:0,0", "hw:1", isaFamily, {"hw:0,0", "hw:1"}},
        {"a chosen source wins over the device's own",
         "hw:2,0",
         {},
         radioCard,
         {"hw:2,0", "default"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveSoundRoute(c.source, c.output, c.device), c.route) << c.what;
}

// A recording's tags: the song where the station tags it (RadioText+), the station kept as the
// album; else the station and its radio text; a station without a name is its frequency.
TEST(RadioSound, TheTagsNameTheSongWhereTheStationTagsIt) {
    // The sent values are radio text, artist and title, in that order. In the last case the artist
    // is tagged but the title is not, so the radio text becomes the title, and the unnamed station
    // at 101800000 Hz becomes the album "101.8 MHz". With a title alone the station already stands
    // as the artist, so the album stays empty.
    const struct {
        const char* what;
        std::string station;
        StationSends sent;
        RecordingTags tags;  // artist, title, date (not asked here), album
    } cases[] = {
        {"nothing sent", "Jazz FM", {}, {"Jazz FM", "Jazz FM", "", ""}},
        {"a radio text", "Jazz FM", {"Late show", "", ""}, {"Jazz FM", "Late show", "", ""}},
        {"the song tagged",
         "Jazz FM",
         {"Now: Dave Brubeck - Take Five", "Dave Brubeck", "Take Five"},
         {"Dave Brubeck", "Take Five", "", "Jazz FM"}},
        {"a title alone", "", {"Take Five", "", "Take Five"}, {"101.8 MHz", "Take Five", "", ""}},
        {"an artist alone",
         "",
         {"Dave Brubeck live", "Dave Brubeck", ""},
         {"Dave Brubeck", "Dave Brubeck live", "", "101.8 MHz"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordingTags tags = recordingTagsFor(c.station, 101800000, c.sent);
        EXPECT_EQ(tags.artist, c.tags.artist);
        EXPECT_EQ(tags.title, c.tags.title);
        EXPECT_EQ(tags.album, c.tags.album);
    }
}

// The window's event loop: what the sound threads post waits here until the test pumps it.
struct SoundFixture : RadioSound::Listener {
    // Must stay above the fake system, which is built from a reference to it; members are
    // initialised in the order they are declared.
    FakeSoundWorld world;
    FakeSoundSystem system{world};
    testing::PostedCalls posted;
    std::vector<std::string> events;
    // The fixture's own address is part of the name, so two fixtures alive together never share a
    // folder. Nothing creates it here, which lets a test check that a refused recording made no
    // folder either.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("kelvari-radio-sound-" + std::to_string(reinterpret_cast<uintptr_t>(this)));

    bool anythingPosted() { return posted.anything(); }
    RadioSound::Post post() { return posted.post(); }
    // Runs what was posted until pred holds or a few seconds pass.
    bool pumpUntil(const std::function<bool()>& pred) { return posted.runUntil(pred); }
    void soundProblem(const std::string& message) override {
        events.push_back("problem: " + message);
    }
    void recordingChanged(bool recording) override {
        events.push_back(recording ? "recording" : "not recording");
    }
    // Runs after the RadioSound declared later in the test is gone, so no recorder is still
    // writing here. A folder that was never made is no error.
    ~SoundFixture() override { std::filesystem::remove_all(folder); }
};

TEST(RadioSound, ForwardsOnlyWhilePlayingAndOnlyWithASource) {
    SoundFixture f;
    f.world.readTakes = 1ms;
    RadioSound sound(&f.system, f.post(), f);
    // The playing state is remembered without a source, so setting the route below starts
    // forwarding with no second call.
    sound.setPlaying(true);  // no source yet: an ISA card with nothing chosen
    EXPECT_FALSE(sound.forwarding());
    sound.setRoute({"hw:1,0", "default"});
    EXPECT_TRUE(sound.forwarding());
    sound.setPlaying(false);
    EXPECT_FALSE(sound.forwarding());
    sound.setPlaying(true);
    sound.setRoute({"hw:2,0", "hw:0"});  // restarted on the new route
    EXPECT_TRUE(sound.forwarding());
    sound.setRoute({std::nullopt, "hw:0"});
    EXPECT_FALSE(sound.forwarding());
    // Each start opens the source and then the output. The three pairs come from the first route,
    // the unmute and the change of route; the last route has no source and opens nothing.
    EXPECT_EQ(f.world.opened, (std::vector<std::string>{"hw:1,0", "default", "hw:1,0", "default",
                                                        "hw:2,0", "hw:0"}));
    EXPECT_TRUE(f.events.empty());
}

TEST(RadioSound, RecordingRefusesWhenItCannotRecordAndSaysWhy) {
    SoundFixture f;
    RadioSound sound(&f.system, f.post(), f);
    const std::tm when{};
    // Returns the refusal's text, or "recording" when nothing was thrown, so that an unexpected
    // success shows up as a mismatch in the comparison.
    const auto refusal = [&] {
        try {
            sound.startRecording(f.folder.string(), "", 101800000, when);
        } catch (const SoundError& e) {
            return std::string(e.what());
        }
        return std::string("recording");
    };
    // Neither playing nor a source is set yet, and the mute is the reason given: it is checked
    // ahead of the missing source.
    EXPECT_EQ(refusal(), "The radio is muted: unmute it to record.");
    sound.setPlaying(true);
    EXPECT_EQ(refusal(), "No sound source is chosen: choose one in the Sound panel to record.");
    // Without a sound system the refusal must still be a SoundError. Playing and a route are set
    // so that neither of the two reasons above can be the cause.
    RadioSound silent(nullptr, f.post(), f);
    silent.setPlaying(true);
    silent.setRoute({"hw:1", "default"});
    EXPECT_THROW(silent.startRecording(f.folder.string(), "", 101800000, when), SoundError);
    EXPECT_FALSE(silent.recording());
    // A refusal reaches the caller as an exception alone; the listener hears neither a problem nor
    // a change of recording.
    EXPECT_TRUE(f.events.empty());
}

#ifndef _WIN32
TEST(RadioSound, ASourceThatCannotBeOpenedRefusesTheRecordingAndMakesNoFile) {
    SoundFixture f;
    f.world.openErrors["hw:9,0"] = ENODEV;
    RadioSound sound(&f.system, f.post(), f);
    sound.setRoute({"hw:9,0", "default"});
    sound.setPlaying(true);
    try {
        sound.startRecording((f.folder / "Music").string(), "Jazz", 0, std::tm{});
        ADD_FAILURE() << "recording";
    } catch (const SoundError& e) {
        EXPECT_NE(std::string(e.what()).find("hw:9,0"), std::string::npos) << e.what();
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the message begins with the prefix.
        EXPECT_EQ(std::string(e.what()).rfind("The recording did not start: ", 0), 0u) << e.what();
    }
    EXPECT_FALSE(sound.recording());
    EXPECT_FALSE(sound.forwarding());
    EXPECT_FALSE(std::filesystem::exists(f.folder / "Music")) << "nothing made for it";
}
#endif

#ifndef _WIN32  // recording needs libsndfile, which the Windows build lacks
TEST(RadioSound, MutingEndsTheRecordingAndASourceThatGoesEndsItWithTheReason) {
    for (const bool sourceGoes : {false, true}) {
        SCOPED_TRACE(sourceGoes ? "the source goes" : "muted");
        SoundFixture f;
        f.world.readTakes = 1ms;
        // Counted in reads of the source, so the recording has some sound in it before the source
        // disappears.
        if (sourceGoes) f.world.captureVanishesAt = 100;
        RadioSound sound(&f.system, f.post(), f);
        sound.setRoute({"hw:1,0", "default"});
        sound.setPlaying(true);
        std::tm when{};
        // Years in std::tm count from 1900 and months from 0, so 126 and 11 give the 2026-12 in
        // the file name.
        when.tm_year = 126;
        when.tm_mon = 11;
        when.tm_mday = 24;
        const std::string path =
            sound.startRecording((f.folder / "Music").string(), "Radio Kelvari", 0, when);
        EXPECT_EQ(path, (f.folder / "Music" / "Radio Kelvari 2026-12-24 00-00-00.flac").string());
        EXPECT_TRUE(sound.recording());
        EXPECT_EQ(sound.recordingPath(), path);
        if (sourceGoes) {
            // The source's end is noticed on a sound thread and posted, so the recording ends for
            // the caller only once the queue is pumped.
            ASSERT_TRUE(f.pumpUntil([&] { return !sound.recording(); }));
            EXPECT_FALSE(sound.forwarding());
        } else {
            // Gives the recorder time to take in some sound, since the size of the file is checked
            // further down.
            std::this_thread::sleep_for(50ms);
            sound.setPlaying(false);
            // Compared before anything is pumped: a mute reports the end of the recording within
            // the call itself.
            EXPECT_EQ(f.events, (std::vector<std::string>{"recording", "not recording"}));
        }
        EXPECT_FALSE(sound.recording());
        // Finished on the recorder's thread; the reason is said once.
        ASSERT_TRUE(f.pumpUntil([&] { return !sound.finishing(); }));
        if (sourceGoes)
            EXPECT_EQ(f.events, (std::vector<std::string>{
                                    "recording", "not recording",
                                    "problem: The sound source 'hw:1,0' stopped: No such device"}));
        else
            EXPECT_EQ(f.events, (std::vector<std::string>{"recording", "not recording"}));
        // Read only after finishing() has turned false, because until then the recorder's thread
        // may still be writing the file.
        EXPECT_GT(std::filesystem::file_size(path), 100u);
        // A second recording in the same second gets a name of its own.
        sound.setPlaying(true);
        sound.setRoute({"hw:2,0", "default"});
        EXPECT_EQ(sound.startRecording((f.folder / "Music").string(), "Radio Kelvari", 0, when),
                  (f.folder / "Music" / "Radio Kelvari 2026-12-24 00-00-00 (2).flac").string());
        const auto stopped = sound.stopRecording();
        ASSERT_TRUE(stopped);
        EXPECT_EQ(stopped->path,
                  (f.folder / "Music" / "Radio Kelvari 2026-12-24 00-00-00 (2).flac").string());
        // With no recording left to stop, the answer is empty rather than an error.
        EXPECT_EQ(sound.stopRecording(), std::nullopt);
    }
}

// Why the file does not hold one unbroken run of the fake capture's ramp, closed whole (a FLAC
// file left unclosed says it holds no frames), or empty when it does.
std::string rampIn(const std::string& path) {
    // libsndfile wants the format field zero when it opens a file for reading, hence the braces.
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return std::string("cannot read it back: ") + sf_strerror(nullptr);
    std::vector<int16_t> s(size_t(info.frames) * size_t(info.channels));
    const sf_count_t frames = sf_readf_short(f, s.data(), info.frames);
    sf_close(f);
    if (frames != info.frames || frames == 0)
        return "read " + std::to_string(frames) + " of " + std::to_string(info.frames);
    // Each sample must follow the first channel of the frame before it, so the channels have to
    // agree as well. The ramp runs from 1 to 30000 and wraps: after 29999 comes 30000, and 30000 %
    // 30000 + 1 gives 1. The run may begin at any value, as frame 0 has nothing before it.
    for (size_t i = 1; i < size_t(frames); ++i)
        for (size_t c = 0; c < size_t(info.channels); ++c)
            if (s[i * info.channels + c] != s[(i - 1) * info.channels] % 30000 + 1)
                return "frame " + std::to_string(i) + " breaks the run";
    return "";
}

// Stopping does not wait for the disk: the recorder's thread finishes the file and only what
// went wrong doing so is said, once the disk has taken it. Another recording may start meanwhile.
TEST(RadioSound, AStopLeavesTheFileToItsThreadAndTheNextRecordingIsItsOwn) {
    struct Case {
        const char* what;
        bool muted;       // the first ends by a mute (the sleep timer's too), not by a stop
        int closeAnswer;  // what the disk's flush answers
    };
    const Case cases[] = {
        {"stopped", false, 0},
        {"muted", true, 0},
        {"a flush that fails", false, -EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundFixture f;
        f.world.readTakes = 1ms;
        SlowDisk disk;
        disk.failCloses(c.closeAnswer);
        // The last argument supplies the file for each path, which puts the slow disk between the
        // recorder and the real file.
        RadioSound sound(&f.system, f.post(), f,
                         [&](const std::string& path) { return disk.file(path); });
        sound.setRoute({"hw:1,0", "default"});
        sound.setPlaying(true);
        const std::string music = (f.folder / "Music").string();
        const std::tm when{};
        const std::string first = sound.startRecording(music, "Jazz", 0, when);
        disk.shut();
        // The recorder's thread must be stuck in the disk before the stop. Otherwise the file
        // could be finished already, and the checks below would not show that stopping does not
        // wait.
        ASSERT_TRUE(disk.waitUntilHeld(first));
        if (c.muted) {
            // The mute ends the first recording; playing has to be on again before the second can
            // start.
            sound.setPlaying(false);
            sound.setPlaying(true);
        } else {
            const auto stopped = sound.stopRecording();
            ASSERT_TRUE(stopped);
            EXPECT_EQ(stopped->path, first);
            EXPECT_FALSE(stopped->result) << "known before the disk took the file";
        }
        EXPECT_FALSE(disk.closed(first));
        EXPECT_FALSE(sound.recording());
        EXPECT_TRUE(sound.finishing());

        // Same station and same time as the first, whose file is still unfinished, so the name has
        // to be made different.
        const std::string second = sound.startRecording(music, "Jazz", 0, when);
        EXPECT_NE(second, first);
        ASSERT_TRUE(disk.waitUntilHeld(second));
        ASSERT_TRUE(sound.stopRecording());
        EXPECT_FALSE(disk.closed(first));
        EXPECT_FALSE(disk.closed(second));
        // The condition holds at once, so this does not wait for the files, which cannot finish
        // while the disk is shut.
        f.pumpUntil([] { return true; });
        const std::vector<std::string> changes = {"recording", "not recording", "recording",
                                                  "not recording"};
        EXPECT_EQ(f.events, changes) << "nothing is said before the disk has taken the files";

        disk.open();
        ASSERT_TRUE(f.pumpUntil([&] { return !sound.finishing(); }));
        std::vector<std::string> expected = changes;
        if (c.closeAnswer)
            for (const std::string& path : {first, second})
                expected.push_back("problem: Cannot finish the recording " + path +
                                   ": Input/output error.");
        // The two files end in either order.
        std::sort(f.events.begin() + 4, f.events.end());
        // The first four events have a fixed order and are left out of the sorting; only the
        // problems after them are sorted. When the flush succeeds there are none, and the sorted
        // range is empty.
        std::sort(expected.begin() + 4, expected.end());
        EXPECT_EQ(f.events, expected);
        for (const std::string& path : {first, second}) {
            SCOPED_TRACE(path);
            EXPECT_TRUE(disk.closed(path));
            // Holds for the failed flush too: the error is reported, yet the sound written can
            // still be read back whole.
            EXPECT_EQ(rampIn(path), "");
        }
    }
}

TEST(RadioSound, FinishRecordingsWaitsForTheFilesOfStoppedOnes) {
    SoundFixture f;
    f.world.readTakes = 1ms;
    SlowDisk disk;
    // Declared outside the inner block so that the file can be read after the RadioSound is gone.
    std::string path;
    {
        RadioSound sound(&f.system, f.post(), f,
                         [&](const std::string& p) { return disk.file(p); });
        sound.setRoute({"hw:1,0", "default"});
        sound.setPlaying(true);
        path = sound.startRecording((f.folder / "Music").string(), "", 101800000, std::tm{});
        disk.shut();
        ASSERT_TRUE(disk.waitUntilHeld(path));
        sound.stopRecording();
        // finishRecordings blocks the test's own thread, so another thread has to open the disk.
        // The delay makes a call that returns too early find the file still unclosed.
        std::thread opener([&] {
            std::this_thread::sleep_for(50ms);
            disk.open();
        });
        sound.finishRecordings();
        EXPECT_TRUE(disk.closed(path)) << "finishRecordings returned before the file was whole";
        opener.join();
    }
    EXPECT_EQ(rampIn(path), "");
}
#endif

TEST(RadioSound, WhatArrivesAfterItIsGoneIsIgnored) {
    SoundFixture f;
    f.world.captureVanishesAt = 5;
    {
        RadioSound sound(&f.system, f.post(), f);
        sound.setRoute({"hw:1,0", "default"});
        sound.setPlaying(true);
        // Waits up to about two seconds for a post but does not run it, so the RadioSound is
        // destroyed with the call still queued.
        for (int i = 0; i < 2000 && !f.anythingPosted(); ++i) std::this_thread::sleep_for(1ms);
    }
    // Now the queued call runs with its RadioSound gone; it must neither touch that object nor
    // reach the listener, which is still alive.
    EXPECT_TRUE(f.pumpUntil([] { return true; }));
    EXPECT_TRUE(f.events.empty());
}

}  // namespace
}  // namespace kelvari
