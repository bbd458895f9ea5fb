/*
 * Covers the RadioTrack family's tuning, mute and probe, and the volume control it shares with
 * RadioTrack II. Tunes are decoded by sentBits and wordOf, while the other operations are compared
 * with full traces, so an extra write or a changed pause fails. The volume tests run both cards
 * through the same steps and vary only the resting byte.
 */
#include "support/card_test_support.h"

namespace kelvari {
namespace {

// The 24 bits of a RadioTrack transfer, bit 0 first, read back from the four writes of each bit.
// The volume pins (0x80, 0x40, active low) and 0x10 stay high throughout, the audio bit clear.
std::string sentBits(const std::vector<uint8_t>& w) {
    std::string bits;
    for (size_t i = 0; i + 4 <= 96; i += 4) {
        // A first byte other than 0xD5 selects the zero pattern, so a stray value fails the
        // comparison below. Within a bit the data bit 0x04 stays put while 0x02 goes from low to
        // high.
        const bool one = w[i] == 0xD5;
        const std::vector<uint8_t> expected = one ? std::vector<uint8_t>{0xD5, 0xD5, 0xD7, 0xD7}
                                                  : std::vector<uint8_t>{0xD1, 0xD1, 0xD3, 0xD3};
        EXPECT_EQ(std::vector<uint8_t>(w.begin() + i, w.begin() + i + 4), expected) << i;
        bits += one ? '1' : '0';
    }
    return bits;
}

uint32_t wordOf(const std::string& bitsLsbFirst) {
    uint32_t word = 0;
    for (size_t i = 0; i < bitsLsbFirst.size(); ++i)
        if (bitsLsbFirst[i] == '1') word |= 1u << i;
    return word;
}

// The RadioTrack II tests have a TuneCase with other fields; the unnamed namespace keeps the two
// types apart.
struct TuneCase {
    uint32_t frequency;
    uint32_t word;
};

class RadioTrackTune : public ::testing::TestWithParam<TuneCase> {};

TEST_P(RadioTrackTune, SendsTheWordBitZeroFirstThenRests) {
    CardBench bench(RadioTrack, 0x20C);
    bench.dispatch.Tune(GetParam().frequency);
    const auto events = bench.bus.events();
    // The last three events are taken below, so a wrong count has to end the test here. The 98
    // writes are 24 bits of four and the two closing ones.
    ASSERT_EQ(events.size(), 99u);  // 98 writes and one pause
    const auto w = outValues(events);
    ASSERT_EQ(w.size(), 98u);
    EXPECT_EQ(wordOf(sentBits(w)), GetParam().word);
    const std::vector<PortEvent> tail(events.end() - 3, events.end());
    // The card first gets the byte with the audio bit clear and, after the pause, the same byte
    // with 0x08 set.
    EXPECT_EQ(tail, Trace(0x20C).out({0xD0}).pause(10000).out({0xD8}).events());
    for (const auto& e : events)
        if (e.kind != PortEvent::Kind::Pause) {
            EXPECT_EQ(e.port, 0x20C);
        }
}

// The high byte is 0xA0 throughout. The rest is twice the whole 50 kHz steps in the frequency plus
// 10.7 MHz: 87500000 gives 1964 * 2 = 3928, or 0xF58. 87525000 is half a step further and gives
// the same word.
INSTANTIATE_TEST_SUITE_P(
    Words, RadioTrackTune,
    ::testing::Values(TuneCase{87500000, 0xA00F58}, TuneCase{87510000, 0xA00F58},
                      TuneCase{87519999, 0xA00F58}, TuneCase{87525000, 0xA00F58},
                      TuneCase{87550000, 0xA00F5A}, TuneCase{100000000, 0xA0114C},
                      TuneCase{100100000, 0xA01150}, TuneCase{108000000, 0xA0128C}),
    [](const auto& info) { return "Hz" + std::to_string(info.param.frequency); });

TEST(RadioTrack, TuneTo87500kHzSendsTheWorkedBitOrder) {
    CardBench bench(RadioTrack);
    bench.dispatch.Tune(87500000);
    const auto w = bench.bus.writtenValues();
    // Read from the left as bit 0 upwards, the ones stand at 3, 4, 6, 8 to 11, 21 and 23, which is
    // 0xA00F58.
    EXPECT_EQ(sentBits(w), "000110101111000000000101");
    const std::vector<uint8_t> head = {0xD1, 0xD1, 0xD3, 0xD3, 0xD1, 0xD1, 0xD3, 0xD3,
                                       0xD1, 0xD1, 0xD3, 0xD3, 0xD5, 0xD5, 0xD7, 0xD7};
    EXPECT_EQ(std::vector<uint8_t>(w.begin(), w.begin() + 16), head);
}

// Muted, the card rests with the volume pins high: held low they would move the volume.
TEST(RadioTrack, MuteThenUnmute) {
    CardBench bench(RadioTrack);
    bench.dispatch.Mute();
    bench.dispatch.Unmute();
    // Both operations are compared as one run of writes, so what is fixed is the sequence and its
    // end at 0xD8, with audio on.
    EXPECT_EQ(bench.bus.events(), Trace(0x350).out({0xD0, 0xD0, 0xD0, 0xD8}).events());
}

struct ProbeCase {
    uint8_t read;
    int noSignal;
};

class RadioTrackProbe : public ::testing::TestWithParam<ProbeCase> {};

// The probe writes 0xF8, waits before and after its single read, and finishes on 0xE8. Only 0xFF
// means no signal: 0xFE and 0x7F each have just one bit clear and give 0.
TEST_P(RadioTrackProbe, SamplesBetweenF8AndE8) {
    CardBench bench(RadioTrack);
    bench.bus.setReads({GetParam().read});
    EXPECT_EQ(bench.dispatch.ProbeNoSignal(), GetParam().noSignal);
    EXPECT_EQ(bench.bus.events(), Trace(0x350)
                                      .out({0xF8})
                                      .pause(200000)
                                      .in(0, GetParam().read)
                                      .pause(10000)
                                      .out({0xE8})
                                      .events());
}

INSTANTIATE_TEST_SUITE_P(Reads, RadioTrackProbe,
                         ::testing::Values(ProbeCase{0xFF, 1}, ProbeCase{0xFE, 0},
                                           ProbeCase{0x7F, 0}, ProbeCase{0x00, 0}),
                         [](const auto& info) { return "Read" + std::to_string(info.param.read); });

// The two AIMSLab families share the volume pulses, each from its own resting byte.
struct VolumeCase {
    int32_t card;
    uint8_t level;
};

// Matches the byte each family's tune ends on. It is meant for these two cards only, since any
// card but RadioTrack gets 0xC8.
uint8_t restingByte(int32_t card) { return card == RadioTrack ? 0xD8 : 0xC8; }

class AimsLabVolume : public ::testing::TestWithParam<VolumeCase> {};

// The card is first stepped down 16 times, one more than the highest level, and then up to the
// level asked for. The result therefore does not depend on the level it had before.
TEST_P(AimsLabVolume, SixteenStepsDownThenLevelStepsUp) {
    const auto [card, level] = GetParam();
    CardBench bench(card);
    // A recorded level of 9 must not change the number of steps, and it differs from every level
    // in the table, so the last check shows that the new one was stored.
    bench.state.CardVolume = 9;
    bench.dispatch.SetVolume(level);
    const uint8_t rest = restingByte(card);
    Trace expected(0x350);
    expected.repeat(16, [rest](Trace& t) {
        // A down pulse clears 0x80 from the resting byte: 0xD8 gives 0x58 and 0xC8 gives 0x48. The
        // cast is needed because ~ works on int.
        t.out({uint8_t(rest & ~0x80)}).pause(10000).out({rest}).pause(100000);
    });
    expected.repeat(level, [rest](Trace& t) {
        // An up pulse clears 0x40 instead, giving 0x98 or 0x88.
        t.out({uint8_t(rest & ~0x40)}).pause(10000).out({rest}).pause(100000);
    });
    EXPECT_EQ(bench.bus.events(), expected.events());
    // Each step is two writes, so level 7 makes 2 * (16 + 7) = 46.
    EXPECT_EQ(bench.bus.writtenValues().size(), 2u * (16u + level));
    EXPECT_EQ(bench.state.CardVolume.load(), level);
}

INSTANTIATE_TEST_SUITE_P(Levels, AimsLabVolume,
                         ::testing::Values(VolumeCase{RadioTrack, 0}, VolumeCase{RadioTrack, 7},
                                           VolumeCase{RadioTrack, 15}, VolumeCase{RadioTrack2, 0},
                                           VolumeCase{RadioTrack2, 7}, VolumeCase{RadioTrack2, 15}),
                         [](const auto& info) {
                             return "Card" + std::to_string(info.param.card) + "Level" +
                                    std::to_string(info.param.level);
                         });

TEST(AimsLabVolume, LevelAboveFifteenTouchesNoPort) {
    for (int32_t card : {int32_t(RadioTrack), int32_t(RadioTrack2)}) {
        // 16 is the first level out of range and 255 the largest the type holds. Such a level is
        // dropped, not lowered to 15, and the recorded volume stays at 6.
        for (uint8_t level : {uint8_t(16), uint8_t(255)}) {
            CardBench bench(card);
            bench.state.CardVolume = 6;
            bench.dispatch.SetVolume(level);
            EXPECT_TRUE(bench.bus.events().empty()) << card << " " << int(level);
            EXPECT_EQ(bench.state.CardVolume.load(), 6);
        }
    }
}

}  // namespace
}  // namespace kelvari
