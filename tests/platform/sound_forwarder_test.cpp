#include "platform/sound/sound_forwarder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "support/fake_sound_system.h"

namespace kelvari {
namespace {

using namespace std::chrono_literals;

ForwardingOptions fakeOptions(std::string output = "fake-out") {
    ForwardingOptions o;
    o.source = "fake-in";
    o.output = std::move(output);
    o.format = {48000, 2};
    o.periodMs = 10;
    o.latencyMs = 80;
    return o;
}

// The frame numbers the output got, from the first channel; checks the channels agree.
std::vector<uint16_t> heardFrames(const FakeSoundWorld& world) {
    std::vector<uint16_t> frames;
    for (size_t i = 0; i + 1 < world.heard.size(); i += 2) {
        EXPECT_EQ(world.heard[i], world.heard[i + 1]) << "at frame " << i / 2;
        frames.push_back(uint16_t(world.heard[i]));
    }
    return frames;
}

TEST(SoundForwarder, CopiesEverySampleInOrderToTheOutputAndTheTapAndEndsWhenTheSourceGoes) {
    FakeSoundWorld world;
    world.captureVanishesAt = 300;
    FakeSoundSystem system(world);
    std::vector<std::string> endedWith;
    std::vector<int16_t> tapped;
    std::atomic<int> endedCalls = 0;
    SoundForwarder forwarder(
        system, fakeOptions(),
        [&](const std::string& m) {
            endedWith.push_back(m);
            ++endedCalls;
        },
        [&](const int16_t* f, size_t n) { tapped.insert(tapped.end(), f, f + 2 * n); });
    ASSERT_TRUE(forwarder.waitForEnd(20s));
    const std::string message = forwarder.endMessage();
    forwarder.stop();

    EXPECT_EQ(message, "The sound source 'fake-in' stopped: No such device");
    EXPECT_EQ(endedCalls, 1);
    EXPECT_EQ(world.opened, (std::vector<std::string>{"fake-in", "fake-out"}));
    // Playback starts by itself once the target delay, less the capture period that comes on
    // top of the queue, is queued.
    EXPECT_EQ(world.startFrames, 48000u * (80 - 10) / 1000);
    const std::vector<uint16_t> frames = heardFrames(world);
    ASSERT_EQ(frames.size(), 300u * 480);
    for (size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(frames[i], 1 + i % 30000) << i;
    EXPECT_EQ(tapped, world.heard);
    const ForwardingStats s = forwarder.stats();
    EXPECT_EQ(s.frames, 300u * 480);
    EXPECT_EQ(s.droppedFrames + s.paddedFrames + s.underruns + s.overruns, 0u);
    EXPECT_LE(s.maxQueued, long(3840));
}

// The two clocks apart by a percent either way, over a simulated 30 s: the delay stays near the
// target instead of growing or running dry, with few corrections, not one every period.
TEST(SoundForwarder, KeepsTheDelayNearTheTargetWhenTheClocksDrift) {
    struct Case {
        double outputSpeed;
        bool outputSlower;
    };
    for (const Case c : {Case{0.99, true}, Case{1.01, false}, Case{0.999, true}}) {
        SCOPED_TRACE("output speed " + std::to_string(c.outputSpeed));
        FakeSoundWorld world;
        world.outputSpeed = c.outputSpeed;
        world.captureVanishesAt = 3000;
        FakeSoundSystem system(world);
        SoundForwarder forwarder(system, fakeOptions());
        ASSERT_TRUE(forwarder.waitForEnd(20s));
        const ForwardingStats s = forwarder.stats();
        const long latency = 3840, period = 480;
        EXPECT_LE(s.maxQueued, latency + 4 * period);
        EXPECT_LE(long(std::lround(world.queue)), latency + 4 * period);
        const double drifted = 3000.0 * 480 * std::abs(1 - c.outputSpeed);
        if (c.outputSlower) {
            // What the output could not play is trimmed, about as much as the drift.
            EXPECT_GT(s.droppedFrames, 0.8 * drifted - 4 * period);
            EXPECT_LT(s.droppedFrames, drifted + period);
            EXPECT_EQ(s.underruns, 0u);
        } else {
            // Each underrun refills to the target, which lasts many periods of drift.
            EXPECT_GE(s.underruns, 1u);
            EXPECT_LE(s.underruns, uint64_t(drifted / latency) + 1);
            EXPECT_EQ(s.droppedFrames, 0u);
        }
        // The sound itself is never reordered: past the padding (silence), each frame follows
        // the one before or skips at most a trimmed block.
        const std::vector<uint16_t> frames = heardFrames(world);
        uint16_t previous = 0;
        uint64_t silence = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            if (frames[i] == 0) {
                ++silence;
                continue;
            }
            if (previous != 0) {
                const int step = (int(frames[i]) - int(previous) + 30000) % 30000;
                ASSERT_TRUE(step >= 1 && step <= 2 * period) << "at " << i << ": " << step;
            }
            previous = frames[i];
        }
        EXPECT_EQ(silence, s.paddedFrames);
    }
}

// An hour of a typical drift (a few hundredths of a percent, either way): the delay at the end
// is what it was at the start.
TEST(SoundForwarder, AnHourOfDriftLeavesTheDelayWhereItWas) {
    for (const double speed : {1.0003, 0.9997}) {
        SCOPED_TRACE("output speed " + std::to_string(speed));
        FakeSoundWorld world;
        world.outputSpeed = speed;
        world.keepHeard = false;
        world.captureVanishesAt = 360000;  // an hour of 10 ms periods
        FakeSoundSystem system(world);
        SoundForwarder forwarder(system, fakeOptions());
        ASSERT_TRUE(forwarder.waitForEnd(120s));
        const ForwardingStats s = forwarder.stats();
        EXPECT_LE(s.maxQueued, 3840 + 4 * 480);
        EXPECT_LE(std::lround(world.queue), 3840 + 4 * 480);
        // 0.03 % of an hour is about a second: trimmed or refilled a few times, not thousands.
        EXPECT_LE(s.underruns, 20u);
        EXPECT_NEAR(double(s.droppedFrames + s.paddedFrames), 0.0003 * 3600 * 48000,
                    0.0003 * 3600 * 48000 * 0.5 + 4 * 3840);
    }
}

// Overruns at the reads `at` picks of the first hundred.
std::map<unsigned long, int> overrunsAt(bool (*at)(unsigned long read)) {
    std::map<unsigned long, int> errors;
    for (unsigned long read = 0; read < 100; ++read)
        if (at(read)) errors[read] = EPIPE;
    return errors;
}

TEST(SoundForwarder, RecoversFromAnOverrunAndEndsWithAMessageWhenADeviceFails) {
    struct Case {
        const char* what;
        std::map<unsigned long, int> captureErrors;
        unsigned long outputVanishesAfterWrites;
        std::string message;  // empty: runs on until the source vanishes at read 100
        uint64_t overruns;
        unsigned long captureStallsAt = 1000000;
        unsigned long outputStallsAfterWrites = 1000000;
    };
    // clang-format off
    const Case cases[] = {
        {"an overrun", {{5, EPIPE}}, 1000000, "", 1},
        // Hours of scattered overruns add up; only a run of them with no sound between ends it.
        {"overruns, three in a row at most", overrunsAt([](unsigned long r) { return r % 4 != 3; }),
         1000000, "", 75},
        {"a source that overruns on every read", overrunsAt([](unsigned long) { return true; }),
         1000000, "The sound source 'fake-in' stopped: Broken pipe", 50},
        {"a source that fails with an I/O error", {{7, EIO}}, 1000000,
         "The sound source 'fake-in' stopped: Input/output error", 0},
        {"an output that goes away", {}, 20,
         "The sound output 'fake-out' stopped: No such device", 0},
        // Each call of a device that stopped answering returns empty after its wait.
        {"a source that stops answering", {}, 1000000,
         "The sound source 'fake-in' stopped delivering sound.", 0, 10},
        {"an output that stops answering", {}, 1000000,
         "The sound output 'fake-out' stopped answering.", 0, 1000000, 20},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSoundWorld world;
        world.captureErrors = c.captureErrors;
        world.captureVanishesAt = 100;
        world.outputVanishesAfterWrites = c.outputVanishesAfterWrites;
        world.captureStallsAt = c.captureStallsAt;
        world.outputStallsAfterWrites = c.outputStallsAfterWrites;
        FakeSoundSystem system(world);
        std::string endedWith;
        SoundForwarder forwarder(system, fakeOptions(),
                                 [&](const std::string& m) { endedWith = m; });
        ASSERT_TRUE(forwarder.waitForEnd(20s));
        forwarder.stop();
        const std::string expected =
            c.message.empty() ? "The sound source 'fake-in' stopped: No such device" : c.message;
        EXPECT_EQ(forwarder.endMessage(), expected);
        EXPECT_EQ(endedWith, expected);
        EXPECT_EQ(forwarder.stats().overruns, c.overruns);
    }
}

TEST(SoundForwarder, ADeviceThatCannotBeOpenedEndsItWithTheReason) {
    for (const char* device : {"fake-in", "fake-out"}) {
        SCOPED_TRACE(device);
        FakeSoundWorld world;
        world.openErrors[device] = ENOENT;
        FakeSoundSystem system(world);
        std::string endedWith;
        SoundForwarder forwarder(system, fakeOptions(),
                                 [&](const std::string& m) { endedWith = m; });
        EXPECT_FALSE(forwarder.waitForStart());
        forwarder.stop();
        const std::string expected =
            std::string("cannot open '") + device + "': No such file or directory";
        EXPECT_EQ(forwarder.endMessage(), expected);
        EXPECT_EQ(endedWith, expected);
        EXPECT_FALSE(forwarder.running());
        EXPECT_EQ(world.reads, 0u);
    }
}

TEST(SoundForwarder, WithoutAnOutputOnlyTheTapGetsTheSoundAndStopEndsItQuietly) {
    FakeSoundWorld world;
    FakeSoundSystem system(world);
    bool ended = false;
    std::atomic<size_t> tapped = 0;
    SoundForwarder forwarder(system, fakeOptions(""), [&](const std::string&) { ended = true; });
    EXPECT_TRUE(forwarder.waitForStart());
    forwarder.setTap([&](const int16_t*, size_t n) { tapped += n; });
    while (tapped < 48000) std::this_thread::sleep_for(1ms);
    forwarder.stop();
    EXPECT_EQ(world.opened, std::vector<std::string>{"fake-in"});
    EXPECT_TRUE(world.heard.empty());
    EXPECT_FALSE(forwarder.running());
    EXPECT_EQ(forwarder.endMessage(), "");
    EXPECT_FALSE(ended);
}

}  // namespace
}  // namespace kelvari
