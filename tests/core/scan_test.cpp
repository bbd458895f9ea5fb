/*
 * Drives the up and down station scan step by step against simulated cards. A click tunes the
 * first step, a sampler thread adds to ScanMisses while the tuned frequency is empty, and tick()
 * decides from that count: with misses it steps on, with none it stops and enables the buttons
 * again. The gated timing lets the sampler take a set number of samples before a tick, so the
 * count is known when the tick decides. Later tests cover a failed thread start, the exit path, a
 * probe that overlaps a step, real timing and the sampler's priority.
 */
#include "core/scan/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/scan/scan_priority.h"
#include "core/tuning.h"
#include "support/scan_fixture.h"

#ifdef __linux__
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace kelvari {
namespace {

using testing::FailingStarter;
using testing::ScanBench;

// Counts single port reads, and one sample may need several, so the tests compare the result with
// an earlier count or with zero. Working on a local copy keeps begin() and end() in one container
// while the sampler thread may still add events.
int probesIn(const RecordingBus& bus) {
    const auto events = bus.events();
    return int(std::count_if(events.begin(), events.end(),
                             [](const PortEvent& e) { return e.kind == PortEvent::Kind::In; }));
}

// The scenarios run on every family that has a driver and a simulated card in this build.
class ScanOnFamily : public ::testing::TestWithParam<int32_t> {
  protected:
    // A skip in SetUp() keeps the test body from running, so no bench is built for a family
    // without a simulated card.
    void SetUp() override {
        if (!testing::familyPresent(GetParam())) GTEST_SKIP() << "family not built";
    }
};

TEST_P(ScanOnFamily, UpFrom91_2StopsOnTheNextStation) {
    // The scan has to cross three empty frequencies, 91.3, 91.4 and 91.5 MHz, before it reaches
    // the station at 91.6.
    ScanBench b(GetParam(), {{91600000, false}, {101700000, true}}, 91200000);

    b.scan.scanUp();
    EXPECT_FALSE(b.view.scanButtonsEnabled);
    EXPECT_TRUE(b.hasSampler());
    EXPECT_EQ(b.view.dialTunes, (std::vector<uint32_t>{91300000}));

    // Each pass gives one empty frequency 4 samples and so 4 misses. The tick then tunes the next
    // 100 kHz step and clears the count, because misses of the old frequency say nothing about the
    // new one.
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(b.gated.samples(4));
        EXPECT_EQ(b.state.ScanMisses.load(), 4) << "nothing but empty frequencies so far";
        b.scan.tick();
        EXPECT_EQ(b.state.ScanMisses.load(), 0);
        EXPECT_FALSE(b.view.scanButtonsEnabled);
    }
    EXPECT_EQ(b.view.dialTunes, (std::vector<uint32_t>{91300000, 91400000, 91500000, 91600000}));

    ASSERT_TRUE(b.gated.samples(4));
    EXPECT_EQ(b.state.ScanMisses.load(), 0) << "91.6 MHz carries a station";
    b.scan.tick();
    EXPECT_TRUE(b.view.scanButtonsEnabled);
    EXPECT_FALSE(b.hasSampler());
    EXPECT_EQ(b.state.Frequency, 91600000u);
    // The dial position matches the distance from the lower band edge in kHz: (91600000 -
    // 87500000) / 1000 = 4100.
    EXPECT_EQ(b.view.dial, 4100);
    EXPECT_EQ(b.view.dialTunes.size(), 4u) << "the stop tunes nothing";
    EXPECT_NE(b.card.band().stationAt(b.card.state().frequency), nullptr);
}

// Starting on a band edge: the first step leaves the band, the dial is already at its end.
TEST_P(ScanOnFamily, FirstStepPastABandEdge) {
    // The click moves Frequency 100 kHz out of the band, for example from 108.0 to 108.1 MHz,
    // without tuning. What the first tick does with that value depends on whether misses were
    // counted before it.
    const struct {
        bool up;
        uint32_t start;
        uint32_t afterClick;
        uint32_t wrapsTo;
        uint32_t thenTo;  // the count carried over steps past the edge's station
    } cases[] = {
        {true, 108000000, 108100000, 87500000, 87600000},
        {false, 87500000, 87400000, 108000000, 107900000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.up ? "up" : "down");
        {
            SCOPED_TRACE("no miss at the first tick");
            ScanBench b(GetParam(), {}, c.start);
            c.up ? b.scan.scanUp() : b.scan.scanDown();
            EXPECT_EQ(b.state.Frequency, c.afterClick);
            EXPECT_TRUE(b.view.dialTunes.empty()) << "the dial did not move";
            // No sample was allowed, so the count is 0 and the tick stops the scan. Frequency
            // stays at 108.1 (or 87.4) MHz while the card is still tuned to the edge.
            b.scan.tick();
            EXPECT_TRUE(b.view.scanButtonsEnabled);
            EXPECT_FALSE(b.hasSampler());
            EXPECT_EQ(b.state.Frequency, c.afterClick) << "kept as the first step left it";
            // Compared in whole 100 kHz units, 1080 for 108.0 MHz, so a smaller offset in the
            // card's own frequency does not fail the test.
            EXPECT_EQ(b.card.state().frequency / 100000u, c.start / 100000u);
        }
        {
            SCOPED_TRACE("misses at the first tick");
            // A station on the far edge only: the near one must not stop the scan on itself.
            ScanBench b(GetParam(), {{c.wrapsTo, false}}, c.start);
            c.up ? b.scan.scanUp() : b.scan.scanDown();
            ASSERT_TRUE(b.gated.samples(3));
            b.scan.tick();
            EXPECT_EQ(b.state.Frequency, c.wrapsTo);
            EXPECT_EQ(b.view.dialTunes, (std::vector<uint32_t>{c.wrapsTo}));
            EXPECT_EQ(b.state.ScanMisses.load(), 3) << "the wrap keeps the count";
            ASSERT_TRUE(b.gated.samples(3));
            EXPECT_EQ(b.state.ScanMisses.load(), 3) << "the edge carries a station";
            // The 3 misses kept over the wrap make this tick step on although the frequency
            // carries a station: up from 108.0, the scan passes 87.5 and lands on 87.6 MHz.
            b.scan.tick();
            EXPECT_EQ(b.state.Frequency, c.thenTo);
            EXPECT_FALSE(b.view.scanButtonsEnabled);
            b.scan.stop();
        }
    }
}

// The click and two ticks tune 87.7, 87.6 and 87.5 MHz. The third tick wraps to 108.0 and keeps
// its 2 misses, so the fourth passes the station there and goes on to 107.9.
TEST_P(ScanOnFamily, DownFrom87_8WrapsAndPassesTheStationAt108) {
    ScanBench b(GetParam(), {{108000000, true}}, 87800000);
    b.scan.scanDown();
    for (int tick = 0; tick < 4; ++tick) {
        ASSERT_TRUE(b.gated.samples(2));
        b.scan.tick();
    }
    EXPECT_EQ(b.view.dialTunes,
              (std::vector<uint32_t>{87700000, 87600000, 87500000, 108000000, 107900000}));
    EXPECT_FALSE(b.view.scanButtonsEnabled) << "still scanning";
    EXPECT_TRUE(b.hasSampler());
}

// 108.0 MHz is in the band: an ordinary step onto it tunes it and finds its station.
TEST_P(ScanOnFamily, UpFrom107_8StepsOntoTheStationAt108) {
    ScanBench b(GetParam(), {{108000000, true}}, 107800000);
    b.scan.scanUp();
    // 107.9 MHz is empty, so its 2 misses carry the scan to 108.0. That step stays inside the band
    // and clears the count, unlike a wrap onto the same frequency, and so the next tick can stop
    // there.
    ASSERT_TRUE(b.gated.samples(2));
    b.scan.tick();
    EXPECT_EQ(b.view.dialTunes, (std::vector<uint32_t>{107900000, 108000000}));
    EXPECT_EQ(b.state.ScanMisses.load(), 0) << "an ordinary step clears the count";

    ASSERT_TRUE(b.gated.samples(2));
    EXPECT_EQ(b.state.ScanMisses.load(), 0) << "108.0 MHz carries a station";
    b.scan.tick();
    EXPECT_TRUE(b.view.scanButtonsEnabled);
    EXPECT_FALSE(b.hasSampler());
    EXPECT_EQ(b.state.Frequency, 108000000u);
    EXPECT_EQ(b.view.dial, kDialMax);
    EXPECT_EQ(b.card.state().frequency / 100000u, 1080u);
}

// The first step of a scan has to end the muted display by itself, with no unmute call in between:
// the mark goes and the tray picture returns to 0. The card's own mute state is checked for Aztech
// alone.
TEST_P(ScanOnFamily, ScanOnAMutedCardTunesAndClearsTheMuteMark) {
    ScanBench b(GetParam(), {{91300000, false}}, 91200000);
    b.receiver().mute();
    ASSERT_TRUE(b.view.muteMark);
    b.scan.scanUp();
    EXPECT_EQ(b.view.dialTunes, (std::vector<uint32_t>{91300000}));
    EXPECT_FALSE(b.view.muteMark);
    EXPECT_EQ(b.view.trayPicture, 0);
    if (GetParam() == Aztech) {
        EXPECT_FALSE(b.card.state().muted) << "its tune ends a mute";
    }
    ASSERT_TRUE(b.gated.samples(3));
    b.scan.tick();
    EXPECT_EQ(b.state.Frequency, 91300000u);
    EXPECT_TRUE(b.view.scanButtonsEnabled);
}

TEST_P(ScanOnFamily, TheNextStepGoesOnFromAFrequencySetDuringTheScan) {
    ScanBench b(GetParam(), {}, 91200000);
    b.scan.scanUp();
    ASSERT_TRUE(b.gated.samples(2));
    // The dial is moved while 2 misses are already counted for 91.3 MHz. The tick must step from
    // the new value, 100.0 to 100.1 MHz, and not from the scan's last step to 91.4.
    b.view.setDialPosition(dialPositionFor(100000000));
    b.scan.tick();
    EXPECT_EQ(b.state.Frequency, 100100000u);
    b.scan.stop();
}

// Runs every scenario once for each id that portFamilies() returns; SetUp() then skips those that
// are not in this build.
INSTANTIATE_TEST_SUITE_P(Families, ScanOnFamily, ::testing::ValuesIn(testing::portFamilies()));

// The sampler thread starts for such a card too, but it neither reads a port nor counts a miss.
// Zero misses look the same as a station, so the first tick ends the scan on 91.3 MHz, one step
// from the start.
TEST(Scan, CardOutsideTheFamiliesTakesNoSampleAndStopsAtTheFirstDecision) {
    for (int32_t card : {5, 7, -1}) {
        SCOPED_TRACE(card);
        ScanBench b(card, {}, 91200000);
        b.scan.scanUp();
        EXPECT_TRUE(b.hasSampler());
        ASSERT_TRUE(b.gated.samples(10));
        EXPECT_EQ(b.state.ScanMisses.load(), 0);
        EXPECT_TRUE(b.bus.events().empty()) << "no port touched";
        b.scan.tick();
        EXPECT_TRUE(b.view.scanButtonsEnabled);
        EXPECT_FALSE(b.hasSampler());
        EXPECT_EQ(b.state.Frequency, 91300000u);
    }
}

// Without a sampler the count stays 0, so the scan ends at the first tick instead of running on
// with its buttons disabled. The click's own step to 91.3 MHz is kept.
TEST(Scan, FailedThreadStartStopsAtTheNextTickAfterTheFirstStep) {
    FailingStarter starter;
    ScanBench b(Aztech, {}, 91200000, nullptr, &starter);
    b.scan.scanUp();
    EXPECT_EQ(starter.calls, 1);
    EXPECT_FALSE(b.hasSampler());
    EXPECT_EQ(b.view.dialTunes, (std::vector<uint32_t>{91300000}));
    EXPECT_FALSE(b.view.scanButtonsEnabled);
    b.scan.tick();
    EXPECT_TRUE(b.view.scanButtonsEnabled);
    EXPECT_EQ(b.state.Frequency, 91300000u);
    EXPECT_EQ(b.gated.afterStopSleeps, 0) << "no thread to wait for";
    EXPECT_EQ(probesIn(b.bus), 0);
}

// The exit path: stop ends the sampler and releases it, then the window closes and mutes.
TEST(Scan, StopDuringAScanEndsTheSamplerBeforeTheExitMute) {
    ScanBench b(Aztech, {}, 91200000);
    b.scan.scanUp();
    ASSERT_TRUE(b.gated.samples(3));
    const int probesBefore = probesIn(b.bus);

    b.scan.stop();
    EXPECT_FALSE(b.hasSampler());
    // One sleep after the stop flag was set shows that stop() gave the sampler its time to finish
    // before releasing it.
    EXPECT_EQ(b.gated.afterStopSleeps, 1);
    EXPECT_TRUE(b.view.scanButtonsEnabled);
    EXPECT_EQ(b.state.ScanStop.load(), 1);
    // The sampler woke on the flag and took its one last probe on an empty frequency...
    EXPECT_GT(probesIn(b.bus), probesBefore);
    // ...which must not make the next tick step while no scan runs.
    EXPECT_EQ(b.state.ScanMisses.load(), 0);
    // Had the miss of that last probe stayed in the count, this tick would tune 91.4 MHz and
    // dialTunes would hold 2 entries.
    b.scan.tick();
    EXPECT_EQ(b.view.dialTunes.size(), 1u);

    b.receiver().mute();
    const auto events = b.bus.events();
    const auto ends = b.bus.operationEnds();
    // The loop below starts at ends.size() - 2, which would wrap round to a huge index with fewer
    // than two operations.
    ASSERT_GE(ends.size(), 2u);
    // The end of the last but one operation is the index of the first event of the last one, the
    // mute. A read found from there on would mean that the sampler was still probing.
    for (size_t i = ends[ends.size() - 2]; i < events.size(); ++i)
        EXPECT_EQ(events[i].kind, PortEvent::Kind::Out) << "nothing but the mute at the end";
    EXPECT_TRUE(b.card.state().muted);
}

TEST(Scan, IdleTicksEnableTheButtonsAndResetWithoutWaiting) {
    ScanBench b(Aztech, {}, 91200000);
    for (int tick = 1; tick <= 3; ++tick) {
        // Disabled by hand before each tick, so that every pass proves the tick itself enables the
        // buttons and not just the first one.
        b.view.scanButtonsEnabled = false;
        b.scan.tick();
        EXPECT_TRUE(b.view.scanButtonsEnabled);
        EXPECT_EQ(b.state.ScanStop.load(), 1);
        EXPECT_EQ(b.state.ScanMisses.load(), 0);
    }
    EXPECT_EQ(b.gated.afterStopSleeps, 0);
    EXPECT_TRUE(b.view.dialTunes.empty());
    EXPECT_EQ(b.state.Frequency, 91200000u);
    EXPECT_TRUE(b.bus.events().empty());
}

// Forwards to another bus; the first read after holdNextRead() waits there until release().
class HoldingBus : public PortBus {
  public:
    // Call this before any read or write goes through the bus: next_ starts as null and the mutex
    // does not guard it.
    void setNext(PortBus* next) { next_ = next; }
    uint8_t read(uint16_t port) override {
        // Two flags carry the handshake: hold_ arms the next read, held_ says that a read is
        // waiting. Clearing hold_ at once lets later reads pass, and the wait gives up the mutex
        // so that release() can take it.
        std::unique_lock lock(mutex_);
        if (hold_) {
            hold_ = false;
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !held_; });
        }
        // Unlocked before forwarding, so a slow read on the next bus does not block
        // holdNextRead(), waitHeld() or release().
        lock.unlock();
        return next_->read(port);
    }
    void write(uint16_t port, uint8_t value) override { next_->write(port, value); }
    void pause(int32_t count) override { next_->pause(count); }
    void endOperation() override { next_->endOperation(); }

    void holdNextRead() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    // Gives up after 5 seconds and returns false, so a probe that never comes fails the test
    // instead of hanging it.
    bool waitHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return held_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }

  private:
    PortBus* next_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool hold_ = false;
    bool held_ = false;
};

// A probe of the old frequency still running when the tick steps onto a station: its answer
// must not count for the station.
TEST(Scan, ASampleFromBeforeAStepDoesNotCountAfterIt) {
    HoldingBus holding;  // outlives the bench: its sampler may still read through it
    ScanBench b(Aztech, {{91400000, false}}, 91200000);
    holding.setNext(&b.bus);
    b.io.setBus(&holding);
    b.scan.scanUp();
    ASSERT_TRUE(b.gated.samples(2));

    holding.holdNextRead();
    // Grants a sample without waiting for its end, which samples(1) would do: the sample cannot
    // finish while its read is held.
    b.gated.grant(1);
    ASSERT_TRUE(holding.waitHeld());
    // The tick needs a thread of its own. If it waits for the running probe, only this thread can
    // release that probe, and a direct call would never return.
    std::thread tick([&] { b.scan.tick(); });
    // Give the tick the time to get as far as it can while the probe is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    holding.release();
    tick.join();
    EXPECT_EQ(b.state.Frequency, 91400000u);

    // Three samples on the station add nothing. A late miss from 91.3 MHz would leave the count at
    // 1, and the next tick would then leave the station for 91.5.
    ASSERT_TRUE(b.gated.samples(3));
    EXPECT_EQ(b.state.ScanMisses.load(), 0);
    b.scan.tick();
    EXPECT_TRUE(b.view.scanButtonsEnabled);
    EXPECT_EQ(b.state.Frequency, 91400000u);
}

// The program's own timing and thread: a scan found with real 10 ms samples.
TEST(Scan, RealSamplerFindsTheStation) {
    ScanBench b(Aztech, {{91400000, false}}, 91200000, &realScanTiming());
    b.scan.scanUp();
    ASSERT_TRUE(b.hasSampler());
    // Polls for at most 500 x 2 ms, about one second, and goes on as soon as the first miss is
    // counted.
    for (int i = 0; i < 500 && b.state.ScanMisses.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GT(b.state.ScanMisses.load(), 0) << "91.3 MHz is empty";
    b.scan.tick();
    EXPECT_EQ(b.state.Frequency, 91400000u);
    // Leaves room for several 10 ms samples on the station, so a count of 0 comes from probing it
    // and not from having had no time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(b.state.ScanMisses.load(), 0) << "91.4 MHz carries a station";
    b.scan.tick();
    EXPECT_TRUE(b.view.scanButtonsEnabled);
    EXPECT_FALSE(b.hasSampler());
    EXPECT_EQ(b.state.Frequency, 91400000u);
}

#ifdef __linux__
// What is granted depends on the rights of the process, so every result is accepted as long as the
// thread's real policy or nice value agrees with it.
TEST(SamplingPriority, RaisesWhatTheSystemGrants) {
    SamplingPriority result{};
    int policy = -1;
    int niceBefore = 0, niceAfter = 0;
    // Runs in a short-lived thread so that the raised priority does not stay with the test runner.
    // On Linux a nice value belongs to a thread, hence the thread id. The join makes the captured
    // values ready to read.
    std::thread([&] {
        const auto tid = static_cast<id_t>(syscall(SYS_gettid));
        niceBefore = getpriority(PRIO_PROCESS, tid);
        result = raiseSamplingPriority();
        niceAfter = getpriority(PRIO_PROCESS, tid);
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
    }).join();
    switch (result) {
        case SamplingPriority::Raised:
            EXPECT_EQ(policy, SCHED_RR);
            break;
        case SamplingPriority::Niced:
            // A lower nice value means a higher priority.
            EXPECT_LT(niceAfter, niceBefore);
            break;
        case SamplingPriority::Unchanged:
            EXPECT_EQ(niceAfter, niceBefore);
            break;
    }
}
#endif

}  // namespace
}  // namespace kelvari
