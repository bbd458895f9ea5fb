// The simulated cards of the four pulse-and-serial families, driven through their drivers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/simulated_card/simulated_card.h"
#include "support/card_test_support.h"

namespace kelvari {
namespace {

struct SimBench {
    explicit SimBench(int32_t card) { dispatch.setCard(card); }
    SimulatedCardState card() const { return sim.state(); }

    RadioState state;
    SimulatedCard sim{state.Card, state.Port};
    PortAccess io{&sim};
    CardDispatch dispatch{state, io};
};

// Where the card ends up: the frequency reduced to 10 kHz, then down to the family's step.
uint32_t expectedTuned(int32_t card, uint32_t frequency) {
    const uint32_t f10 = frequency / 10000u;
    switch (card) {
        case RadioTrack:
            return f10 * 10000u / 25000u * 25000u;
        case RadioTrack2:
            return f10 * 10000u / 12500u * 12500u;
        case RadioReveal:
            return f10 * 10000u / 50000u * 50000u;
        case Zoltrix:
            return f10 * 10000u;
    }
    return 0;
}

const char* familyName(int32_t card) {
    switch (card) {
        case RadioTrack:
            return "RadioTrack";
        case RadioTrack2:
            return "RadioTrack2";
        case Zoltrix:
            return "Zoltrix";
        case RadioReveal:
            return "RadioReveal";
    }
    return "Other";
}

class SimulatedFamily : public ::testing::TestWithParam<int32_t> {};

TEST_P(SimulatedFamily, TunesEveryRasterFrequency) {
    SimBench bench(GetParam());
    for (uint32_t f = 87500000; f <= 108000000; f += 50000) {
        bench.dispatch.Tune(f);
        ASSERT_EQ(bench.card().frequency, expectedTuned(GetParam(), f)) << f;
    }
}

// Between the steps: the 10 kHz reduction first, then the family's step (Zoltrix: 10 kHz).
TEST(SimulatedCards, TunesOffRasterToTheFamilyStep) {
    struct Case {
        uint32_t frequency;
        uint32_t radioTrack, radioTrack2, zoltrix, radioReveal;
    };
    const Case cases[] = {
        {87512500, 87500000, 87500000, 87510000, 87500000},
        {87525000, 87500000, 87512500, 87520000, 87500000},
        {100037000, 100025000, 100025000, 100030000, 100000000},
        {101230000, 101225000, 101225000, 101230000, 101200000},
        {107999999, 107975000, 107987500, 107990000, 107950000},
    };
    for (const auto& c : cases) {
        const std::pair<int32_t, uint32_t> expected[] = {{RadioTrack, c.radioTrack},
                                                         {RadioTrack2, c.radioTrack2},
                                                         {Zoltrix, c.zoltrix},
                                                         {RadioReveal, c.radioReveal}};
        for (const auto& [family, tuned] : expected) {
            SimBench bench(family);
            bench.dispatch.Tune(c.frequency);
            EXPECT_EQ(bench.card().frequency, tuned) << familyName(family) << " " << c.frequency;
        }
    }
}

TEST_P(SimulatedFamily, EndsAtTheVolumeAndMuteStateAsked) {
    const int32_t family = GetParam();
    SimBench bench(family);
    bench.dispatch.Tune(95100000);
    // A fresh RadioReveal card sits at the level the program assumes, so stepping works from
    // the first call on.
    for (uint8_t level : {7, 3, 15, 0, 12, 1, 1, 9}) {
        bench.dispatch.SetVolume(level);
        // The RadioReveal pulse to level 0 leaves the audio switched off; the Zoltrix level 0
        // is its mute, which keeps the card's level.
        EXPECT_EQ(bench.card().muted, (family == RadioReveal || family == Zoltrix) && level == 0)
            << int(level);
        EXPECT_EQ(bench.card().volume, family == Zoltrix && level == 0 ? 15 : level) << int(level);
    }
    bench.dispatch.Tune(101700000);
    EXPECT_EQ(bench.card().frequency, 101700000u);
    EXPECT_EQ(bench.card().volume, 9);
    EXPECT_FALSE(bench.card().muted);

    bench.dispatch.Mute();
    EXPECT_TRUE(bench.card().muted);
    EXPECT_EQ(bench.card().volume, 9);
    EXPECT_EQ(bench.card().frequency, 101700000u);

    // Only the RadioReveal keeps its mute across a tune.
    bench.dispatch.Tune(104500000);
    EXPECT_EQ(bench.card().frequency, 104500000u);
    EXPECT_EQ(bench.card().muted, family == RadioReveal);
    bench.dispatch.Mute();

    bench.dispatch.Unmute();
    EXPECT_FALSE(bench.card().muted);
    EXPECT_EQ(bench.card().volume, 9);
    EXPECT_EQ(bench.card().frequency, 104500000u);
}

TEST_P(SimulatedFamily, ProbesLeaveTheCardAsItWas) {
    SimBench bench(GetParam());
    for (uint8_t level : {0, 3, 6}) {
        bench.dispatch.SetVolume(level);
        bench.dispatch.Tune(101700000);
        if (GetParam() == RadioReveal) bench.dispatch.Unmute();
        const std::string before = describe(bench.card());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(bench.dispatch.ProbeNoSignal(), 0);
        EXPECT_EQ(describe(bench.card()), before) << int(level);
        bench.dispatch.Tune(93000000);
        const std::string away = describe(bench.card());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(bench.dispatch.ProbeNoSignal(), 1);
        EXPECT_EQ(describe(bench.card()), away) << int(level);
    }
}

TEST_P(SimulatedFamily, ProbeLoopFindsTheBuiltInStations) {
    SimBench bench(GetParam());
    bench.dispatch.SetVolume(8);
    std::vector<uint32_t> found;
    for (uint32_t f = 87500000; f <= 108000000; f += 50000) {
        bench.dispatch.Tune(f);
        if (bench.dispatch.ProbeNoSignal() == 0) found.push_back(f);
    }
    auto has = [&](uint32_t f) { return std::find(found.begin(), found.end(), f) != found.end(); };
    for (uint32_t station : {88300000u, 104500000u, 95100000u, 101700000u, 104500000u})
        EXPECT_TRUE(has(station)) << station;
    EXPECT_FALSE(has(93000000));
    for (uint32_t f : found) EXPECT_NE(bench.sim.band().stationAt(f), nullptr) << f;
}

// The driver's own transfer, with one bit's writes dropped or doubled, must not retune.
TEST_P(SimulatedFamily, BrokenTransferIsIgnored) {
    const int32_t family = GetParam();
    CardBench recorder(family);
    recorder.dispatch.Tune(100000000);
    const auto writes = recorder.bus.writtenValues();
    const size_t perBit = family == RadioTrack ? 4 : family == RadioReveal ? 2 : 3;
    const size_t at = family == Zoltrix ? 5 + 3 * 20 : family == RadioTrack2 ? 3 + 3 * 15 : 40;

    for (bool doubled : {false, true}) {
        SimBench bench(family);
        bench.dispatch.Tune(88300000);
        // Dropped: the bit's writes left out; doubled: sent twice.
        std::vector<uint8_t> broken(writes.begin(), writes.begin() + long(at + perBit));
        broken.insert(broken.end(), writes.begin() + long(doubled ? at : at + perBit),
                      writes.end());
        if (!doubled) broken.erase(broken.begin() + long(at), broken.begin() + long(at + perBit));
        for (uint8_t v : broken) bench.sim.write(0x350, v);
        EXPECT_EQ(bench.card().frequency, 88300000u) << (doubled ? "doubled" : "dropped");
        // The whole transfer still tunes.
        for (uint8_t v : writes) bench.sim.write(0x350, v);
        EXPECT_EQ(bench.card().frequency, 100000000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, SimulatedFamily,
                         ::testing::Values(RadioTrack, RadioTrack2, Zoltrix, RadioReveal),
                         [](const auto& info) { return std::string(familyName(info.param)); });

// The mute and the quietest level both write zeros: only two of them confirmed by a read of
// base + 3 is the mute, and only a byte confirmed by a read of base + 2 is a level.
TEST(SimulatedZoltrix, MuteAndQuietestLevelAreTold) {
    SimBench bench(Zoltrix);
    bench.dispatch.Tune(104500000);
    bench.dispatch.SetVolume(1);
    EXPECT_EQ(describe(bench.card()), "frequency 104500000 stereo 1 volume 1 muted 0");
    bench.dispatch.Mute();
    EXPECT_EQ(describe(bench.card()), "frequency 104500000 stereo 1 volume 1 muted 1");
    bench.dispatch.Unmute();
    EXPECT_EQ(describe(bench.card()), "frequency 104500000 stereo 1 volume 1 muted 0");
    bench.dispatch.SetVolume(0);
    EXPECT_EQ(describe(bench.card()), "frequency 104500000 stereo 1 volume 1 muted 1");
    bench.dispatch.SetVolume(3);
    EXPECT_EQ(describe(bench.card()), "frequency 104500000 stereo 1 volume 3 muted 0");

    auto decoder = makeZoltrixDecoder();
    const Band band;
    decoder->write(0, 0x09);
    decoder->read(2, band);
    EXPECT_EQ(decoder->state().volume, 10);
    decoder->write(0, 0x00);
    decoder->write(0, 0x00);
    decoder->read(3, band);
    EXPECT_TRUE(decoder->state().muted);
    EXPECT_EQ(decoder->state().volume, 10);
    // The old mute's byte 0x03 is a level byte, and one zero is no mute.
    decoder->write(0, 0x00);
    decoder->write(0, 0x00);
    decoder->write(0, 0x03);
    decoder->read(2, band);
    EXPECT_FALSE(decoder->state().muted);
    EXPECT_EQ(decoder->state().volume, 4);
    decoder->write(0, 0x00);
    decoder->read(3, band);
    EXPECT_FALSE(decoder->state().muted);
    // A byte not confirmed is not taken.
    decoder->write(0, 0x07);
    decoder->read(0, band);
    EXPECT_EQ(decoder->state().volume, 4);
}

TEST(SimulatedCards, PulseVolumeStopsAtTheEnds) {
    for (int32_t family : {int32_t(RadioTrack), int32_t(RadioTrack2), int32_t(RadioReveal)}) {
        SimBench bench(family);
        bench.dispatch.SetVolume(15);
        // Pretend the program lost track: more steps than the range allows.
        bench.state.CardVolume = 0;
        if (family == RadioReveal) bench.dispatch.SetVolume(15);
        EXPECT_EQ(bench.card().volume, 15) << family;
        bench.state.CardVolume = 15;
        if (family == RadioReveal) {
            bench.dispatch.SetVolume(1);
            bench.state.CardVolume = 15;
            bench.dispatch.SetVolume(1);
            EXPECT_EQ(bench.card().volume, 0) << family;
        } else {
            bench.dispatch.SetVolume(0);
            EXPECT_EQ(bench.card().volume, 0) << family;
        }
    }
}

}  // namespace
}  // namespace kelvari
