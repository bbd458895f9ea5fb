/*
 * Tests the tool's listen and record commands on fake sound devices, from the command line to the
 * exit status. Each test sets up a FakeSoundWorld, runs the tool through SoundToolFixture and then
 * compares the printed text with what the world recorded: the devices opened, the reads made and
 * the samples heard. The world must be set up before the run, because the sound system made for
 * the run works on it by reference.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>

#include "support/fake_sound_system.h"
#include "support/kelvarictl_example.h"
#ifndef _WIN32
#include "support/temp_folder.h"
#endif
#include "tools/card_tool.h"

namespace kelvari {
namespace {

using namespace std::chrono_literals;

// Keeps the world and the interrupt flag outside the run, so a test can still inspect them
// afterwards. The hooks capture this, so the fixture must outlive them.
struct SoundToolFixture {
    FakeSoundWorld world;
    // Atomic because a test may set it from another thread while the tool polls it.
    std::atomic<bool> interrupted = false;
    CardToolHooks hooks() {
        CardToolHooks h;
        h.soundSystem = [this] { return std::make_unique<FakeSoundSystem>(world); };
        h.interrupted = [this] { return interrupted.load(); };
        return h;
    }
    ToolRun run(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        const int status = runCardTool(args, out, err, hooks());
        return {status, out.str(), err.str()};
    }
};

TEST(KelvarictlSound, ListenForwardsFromTheSourceToTheOutputForItsTimeAfterTheCard) {
    SoundToolFixture f;
    f.world.readTakes = 10ms;  // real time: a period a read
    const auto start = std::chrono::steady_clock::now();
    const ToolRun r = f.run({"--bus", "sim", "--audio-source", "hw:2,0", "--audio-output",
                             "plughw:0", "tune", "101800000", "listen", "1"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(f.world.opened, (std::vector<std::string>{"hw:2,0", "plughw:0"}));
    const std::vector<std::string> lines = r.lines();
    ASSERT_EQ(lines.size(), 2u) << r.out;
    // rfind with position 0 tests for a prefix. The digits after 1.0 are left open, since the time
    // listened depends on scheduling.
    EXPECT_EQ(lines[0].rfind("listened 1.0", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" 0 overruns, 0 underruns, 0 frames trimmed"), std::string::npos);
    EXPECT_EQ(lines[1].rfind("sim ", 0), 0u);
    EXPECT_GE(took, 1s);
    // A period a read, each read 10 ms or, on a coarse or busy timer, longer: what the source
    // gave reaches the output, bar the last few periods still queued when the time is up.
    const size_t captured = size_t(f.world.reads) * f.world.period * f.world.channels;
    // One second of 48000 Hz stereo is 96000 samples; half of that is required, to allow for reads
    // that take longer than 10 ms.
    EXPECT_GT(captured, 2u * 48000 / 2);
    EXPECT_GT(f.world.heard.size(), captured * 8 / 10);
}

TEST(KelvarictlSound, ListenPlaysOnTheDefaultOutputAndEndsEarlyWhenTheSourceGoes) {
    SoundToolFixture f;
    f.world.captureVanishesAt = 30;
    const ToolRun r = f.run({"--audio-source", "hw:2", "listen", "60", "mute"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(f.world.opened, (std::vector<std::string>{"hw:2", "default"}));
    EXPECT_EQ(r.err, "kelvarictl: The sound source 'hw:2' stopped: No such device\n");
    // 30 reads of 480 frames give 14400 frames: what arrived before the source went away is still
    // reported.
    EXPECT_NE(r.out.find(": 14400 frames,"), std::string::npos) << r.out;
}

#ifndef _WIN32  // recording needs libsndfile, which the Windows build lacks
TEST(KelvarictlSound, RecordWritesTheFileInTheFormatOfItsNameAndStopsWhenInterrupted) {
    const TempFolder dir("kelvari-ctl-rec");
    const std::string file = dir.file("tone.wav");
    SoundToolFixture f;
    f.world.readTakes = 10ms;
    // Interrupts after about 30 reads, long before the 60 seconds asked for. Being interrupted is
    // a normal end, so the status is 0.
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);
        f.interrupted = true;
    });
    const ToolRun r = f.run({"--audio-source", "hw:2", "record", file, "60"});
    // Joined before anything else, because destroying a thread that is still joinable ends the
    // process.
    stopper.join();
    EXPECT_EQ(r.status, 0) << r.err;
    // Recording alone opens no output.
    EXPECT_EQ(f.world.opened, std::vector<std::string>{"hw:2"});
    const uint64_t frames = f.world.reads * 480;
    EXPECT_EQ(r.out, "recorded " + std::to_string(frames) + " frames to " + file + "\n");
    // Each frame is two channels of 2 bytes. For 30 reads that is 14400 frames and 44 + 57600 =
    // 57644 bytes.
    EXPECT_EQ(std::filesystem::file_size(file), 44 + frames * 4);  // a WAV header and 16-bit stereo
}
#endif

// Each row fails on the arguments alone, with status 2 and before a sound device is opened. The
// limit is tested just past its edge: 86400 seconds, one day, is allowed and 86401 is not.
TEST(KelvarictlSound, BadSoundArgumentsTouchNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"listen", "5"},
         "listen needs --audio-source DEVICE, the capture device to take the sound from (or "
         "--device, whose own sound card is found)"},
        {{"record", "a.flac", "5"},
         "record needs --audio-source DEVICE, the capture device to take the sound from (or "
         "--device, whose own sound card is found)"},
        {{"--audio-source", "hw:1", "record", "a.mp4", "5"},
         "record a.mp4: the file's name must end in .flac, .wav, .ogg, .mp3 or .opus"},
        {{"--audio-source", "hw:1", "record", "a.flac"}, "record needs FILE SECONDS"},
        {{"--audio-source", "hw:1", "listen", "86401"},
         "listen SECONDS must be a number from 0 to 86400, not '86401'"},
        {{"--audio-source", "hw:1", "--audio-output", "none", "listen", "1"},
         "listen needs an output, not --audio-output none"},
        {{"--audio-source=", "listen", "1"}, "--audio-source needs a device name"},
    };
    for (const Case& c : cases) {
        SoundToolFixture f;
        const ToolRun r = f.run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "kelvarictl: " + c.error + "\nTry 'kelvarictl --help'.\n");
        EXPECT_TRUE(f.world.opened.empty());
    }
}

TEST(KelvarictlSound, ADeviceThatCannotBeOpenedIsAFailureWithItsMessage) {
    SoundToolFixture f;
    // Only this device name fails to open. The arguments are valid, so the status is 1, without
    // the pointer to the help that usage errors get.
    f.world.openErrors["hw:7"] = ENOENT;
    const ToolRun r = f.run({"--audio-source", "hw:7", "listen", "1", "mute"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kelvarictl: cannot open 'hw:7': No such file or directory\n");
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace kelvari
