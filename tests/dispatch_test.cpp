/*
 * Drives CardDispatch against a RecordingBus, which logs port events and the event count at which
 * each operation ended. The fixture leaves the card and port at their defaults, which answer as
 * the Aztech family on 0x350, so the event counts here are that family's. The two-thread test cuts
 * the log at the recorded ends to show that operations stay whole, and it joins the second thread
 * before reading the log.
 */
#include "core/dispatch.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/recording_bus.h"

namespace kelvari {
namespace {

struct DispatchFixture : ::testing::Test {
    RecordingBus bus;
    PortAccess io{&bus};
    RadioState state;
    CardDispatch dispatch{state, io};
};

TEST_F(DispatchFixture, CardOutsideTheFamiliesReachesNoPort) {
    bus.setReads({0x00});  // would read as a signal and stereo if anything got through
#ifdef __linux__
    const int32_t unknown[] = {-1, 6, 7, 1000};  // 5 is the radio device family here
#else
    const int32_t unknown[] = {-1, 5, 6, 7, 1000};
#endif
    for (int32_t card : unknown) {
        dispatch.setCard(card);
        dispatch.Tune(100000000);
        dispatch.Mute();
        dispatch.Unmute();
        dispatch.SetVolume(5);
        EXPECT_EQ(dispatch.ProbeNoSignal(), 0) << card;  // adds nothing to the scan
        EXPECT_EQ(dispatch.StereoPresent(), 1) << card;
    }
    EXPECT_TRUE(bus.events().empty());
    EXPECT_TRUE(bus.operationEnds().empty());
    EXPECT_EQ(state.CardVolume.load(), 1);  // no driver recorded the level
}

TEST_F(DispatchFixture, StereoCountsAsOneWithoutTrafficOnOtherFamilies) {
    for (int32_t card = RadioTrack; card <= RadioReveal; ++card) {
        dispatch.setCard(card);
        // On the default card a read of 0xFF gives 0, so an answer of 1 here shows that the read
        // was not used.
        bus.setReads({0xFF});
        EXPECT_EQ(dispatch.StereoPresent(), 1) << card;
    }
    EXPECT_TRUE(bus.events().empty());
}

TEST_F(DispatchFixture, EachOperationEndsOnce) {
    dispatch.Tune(91200000);
    dispatch.Mute();
    dispatch.Unmute();
    dispatch.SetVolume(4);
    dispatch.ProbeNoSignal();
    dispatch.StereoPresent();
    // Ends are running totals of events. A tune makes 98, mute, unmute and volume two each, the
    // probe three with its pause and the stereo read one, so the last end is 98 + 2 + 2 + 2 + 3 +
    // 1 = 108.
    EXPECT_EQ(bus.operationEnds(), (std::vector<size_t>{98, 100, 102, 104, 107, 108}));
}

// Gives the other thread every chance to run in the middle of an operation.
struct YieldingBus : PortBus {
    uint8_t read(uint16_t) override {
        std::this_thread::yield();
        return 0xFF;
    }
    void write(uint16_t, uint8_t) override { std::this_thread::yield(); }
};

TEST(DispatchLock, OperationsFromTwoThreadsNeverInterleave) {
    YieldingBus slow;
    RecordingBus bus({}, &slow);
    PortAccess io{&bus};
    RadioState state;
    CardDispatch dispatch{state, io};
    constexpr int kTunes = 100, kProbes = 600;

    std::thread sampler([&] {
        for (int i = 0; i < kProbes; ++i) dispatch.ProbeNoSignal();
    });
    for (int i = 0; i < kTunes; ++i) dispatch.Tune(87500000 + 100000u * i);
    sampler.join();

    const auto events = bus.events();
    const auto ends = bus.operationEnds();
    ASSERT_EQ(ends.size(), size_t(kTunes + kProbes));
    // With no event after the last end, the slices cut below cover the whole log and stay inside
    // it.
    ASSERT_EQ(ends.back(), events.size());
    size_t start = 0, tunes = 0, probes = 0;
    for (size_t end : ends) {
        const std::vector<PortEvent> op(events.begin() + start, events.begin() + end);
        // A probe opens with a read and a tune with a write, so the first event picks the pattern
        // the whole slice must match. An event from the other thread inside the slice would break
        // the match.
        if (!op.empty() && op[0].kind == PortEvent::Kind::In) {
            EXPECT_EQ(op,
                      (std::vector<PortEvent>{PortEvent::in(0x350, 0xFF), PortEvent::pauseFor(1000),
                                              PortEvent::in(0x350, 0xFF)}));
            ++probes;
        } else {
            ASSERT_EQ(op.size(), 98u) << "operation ending at " << end;
            for (const auto& e : op) EXPECT_EQ(e.kind, PortEvent::Kind::Out);
            ++tunes;
        }
        start = end;
    }
    EXPECT_EQ(tunes, size_t(kTunes));
    EXPECT_EQ(probes, size_t(kProbes));
}

TEST_F(DispatchFixture, CardAndPortChoiceTakeEffectForTheNextOperation) {
    dispatch.setPort(0x30F);
    dispatch.Mute();
    // Card 9 has no family, so the second mute adds nothing and both expected writes come from the
    // first.
    dispatch.setCard(9);
    dispatch.Mute();
    EXPECT_EQ(bus.events(),
              (std::vector<PortEvent>{PortEvent::out(0x30F, 0x00), PortEvent::out(0x30F, 0x00)}));
    dispatch.setRevealMuted(1);
    EXPECT_EQ(dispatch.revealMuted(), 1);
}

}  // namespace
}  // namespace kelvari
