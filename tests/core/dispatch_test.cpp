#include "core/dispatch.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/ports/recording_bus.h"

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
    ASSERT_EQ(ends.back(), events.size());
    size_t start = 0, tunes = 0, probes = 0;
    for (size_t end : ends) {
        const std::vector<PortEvent> op(events.begin() + start, events.begin() + end);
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
    dispatch.setCard(int32_t(cardFamilies().size()));  // no family's
    dispatch.Mute();
    EXPECT_EQ(bus.events(),
              (std::vector<PortEvent>{PortEvent::out(0x30F, 0x00), PortEvent::out(0x30F, 0x00)}));
    dispatch.setRevealMuted(1);
    EXPECT_EQ(dispatch.revealMuted(), 1);
}

// A table of the test's own: one family on ports, one reached through a device file. Each
// operation notes what its context let it reach.
struct Reached {
    int calls = 0;
    PortAccess* ports = nullptr;
    RadioDevice* device = nullptr;
};
Reached reached;
void noteTune(CardContext& c, uint32_t) {
    ++reached.calls;
    reached.ports = c.ports;
    reached.device = c.device;
}
void noteOther(CardContext& c) { noteTune(c, 0); }
void noteVolume(CardContext& c, uint8_t) { noteTune(c, 0); }
uint8_t noteProbe(CardContext& c) { return noteTune(c, 0), 1; }
constexpr CardOperations kNoting = {noteTune,   noteOther, noteOther,
                                    noteVolume, noteProbe, noteProbe};
constexpr CardFamily kOwnFamilies[] = {
    {7, "onports", "On ports", CardReach::Ports, &kNoting, volumeLevelIsPosition},
    {8, "devicefile", "Device file", CardReach::DeviceFile, &kNoting, volumeLevelIsPosition},
    {9, "notbuilt", "Not built", CardReach::Ports, nullptr, volumeLevelIsPosition},
};

TEST(DispatchReach, EachFamilyGetsOnlyTheWayToItsCard) {
    RecordingBus bus;
    PortAccess io{&bus};
    RadioState state;
    CardDispatch dispatch{state, io, kOwnFamilies};
    int deviceMarker = 0;
    auto* device = reinterpret_cast<RadioDevice*>(&deviceMarker);  // compared, never used

    dispatch.setCard(0);  // a card of the program's table, not of this one
    dispatch.Tune(100000000);
    EXPECT_EQ(reached.calls, 0);

    dispatch.setCard(7);
    dispatch.Tune(100000000);
    EXPECT_EQ(reached.calls, 1);
    EXPECT_EQ(reached.ports, &io);
    EXPECT_EQ(reached.device, nullptr);
    EXPECT_EQ(bus.operationEnds().size(), 1u);

    // Without a device the device family does nothing; with one it gets the device alone, and
    // the port bus sees no operation.
    dispatch.setCard(8);
    dispatch.Mute();
    EXPECT_EQ(dispatch.ProbeNoSignal(), 0);
    EXPECT_EQ(reached.calls, 1);
    dispatch.setRadioDevice(device);
    EXPECT_EQ(dispatch.ProbeNoSignal(), 1);
    EXPECT_EQ(dispatch.StereoPresent(), 1);
    EXPECT_EQ(reached.calls, 3);
    EXPECT_EQ(reached.ports, nullptr);
    EXPECT_EQ(reached.device, device);
    EXPECT_EQ(bus.operationEnds().size(), 1u);

    dispatch.setCard(9);  // known but not built here: nothing runs
    dispatch.SetVolume(3);
    EXPECT_EQ(dispatch.StereoPresent(), 1);
    EXPECT_EQ(reached.calls, 3);
    EXPECT_TRUE(bus.events().empty());
}

}  // namespace
}  // namespace kelvari
