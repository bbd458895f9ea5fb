/*
 * Sends dispatch calls to a simulated card and checks what the card made of the resulting port
 * traffic. Each fixture test starts with its own state, card, port access and dispatch, so a call
 * passes from the dispatch through the port access into the card, and card.state() shows the
 * outcome. The last test asks the station band directly, with no card involved.
 */
#include "platform/simulated_card/simulated_card.h"

#include <gtest/gtest.h>

#include "core/dispatch.h"

namespace kelvari {
namespace {

struct SimulatedAztech : ::testing::Test {
    // Must stay the first member: members are built in declaration order, and the card reads its
    // type and port from here.
    RadioState state;
    SimulatedCard card{state.Card, state.Port};
    PortAccess io{&card};
    CardDispatch dispatch{state, io};
};

TEST_F(SimulatedAztech, DecodesTuneMuteAndVolume) {
    dispatch.Tune(100000000);
    EXPECT_EQ(describe(card.state()), "frequency 100000000 stereo 1 volume 1 muted 0");

    dispatch.Mute();
    EXPECT_EQ(describe(card.state()), "frequency 100000000 stereo 1 volume 0 muted 1");
    dispatch.SetVolume(5);
    EXPECT_EQ(describe(card.state()), "frequency 100000000 stereo 1 volume 5 muted 0");
    dispatch.Mute();
    // The volume comes back as 5, the level set before the mute, although a muted card reports 0.
    dispatch.Unmute();
    EXPECT_EQ(describe(card.state()), "frequency 100000000 stereo 1 volume 5 muted 0");

    state.StereoWanted = 0;
    dispatch.Tune(87550000);  // the card's step is 100 kHz
    EXPECT_EQ(describe(card.state()), "frequency 87500000 stereo 0 volume 5 muted 0");
    dispatch.SetVolume(0);
    EXPECT_TRUE(card.state().muted);
}

TEST_F(SimulatedAztech, AnswersFromTheBuiltInBand) {
    const struct {
        uint32_t frequency;
        int32_t stereoWanted;
        int stereo, noSignal;
    } cases[] = {
        {101700000, 1, 1, 0},                                            // stereo station
        {101700000, 0, 0, 0},                                            // mono asked for
        {104500000, 1, 1, 0}, {91600000, 1, 0, 0},                       // mono station
        {88300000, 1, 0, 0},  {95100000, 1, 0, 0}, {93000000, 1, 0, 1},  // nothing within 50 kHz
        {101800000, 1, 0, 1}, {87500000, 1, 0, 1},
    };
    // One card serves all rows, so each tune must replace the previous answer. 101800000 lies 100
    // kHz above the 101700000 station, hence no signal.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " wanted " << c.stereoWanted);
        state.StereoWanted = c.stereoWanted;
        dispatch.Tune(c.frequency);
        EXPECT_EQ(dispatch.StereoPresent(), c.stereo);
        EXPECT_EQ(dispatch.ProbeNoSignal(), c.noSignal);
    }
}

TEST_F(SimulatedAztech, UntunedCardHearsNothing) {
    EXPECT_EQ(dispatch.ProbeNoSignal(), 1);
    EXPECT_EQ(dispatch.StereoPresent(), 0);
}

TEST_F(SimulatedAztech, AnswersOnlyAtItsPort) {
    dispatch.Tune(101700000);
    io.WritePort(0x351, 0x00);  // not the Aztech byte
    io.WritePort(0x358, 0x00);  // another card's port
    EXPECT_EQ(describe(card.state()), "frequency 101700000 stereo 1 volume 1 muted 0");
    EXPECT_EQ(io.ReadPort(0x358), 0xFF);
    EXPECT_EQ(io.ReadPort(0x351), 0xFF);
    // 0xFC is the idle 0xFF with its two lowest bits cleared, so a cleared bit reports presence.
    EXPECT_EQ(io.ReadPort(0x350), 0xFC);  // station and stereo
}

TEST(Band, StationWithin50kHz) {
    const Band band;
    // Both limits count as within reach: 101700000 plus or minus 50000 hits, one hertz further
    // misses.
    EXPECT_NE(band.stationAt(101650000), nullptr);
    EXPECT_NE(band.stationAt(101750000), nullptr);
    EXPECT_EQ(band.stationAt(101649999), nullptr);
    EXPECT_EQ(band.stationAt(101750001), nullptr);
    EXPECT_EQ(band.stationAt(0), nullptr);
}

}  // namespace
}  // namespace kelvari
