/*
 * Checks the RadioReveal family's traffic, where mute is a state that tunes carry along and volume
 * moves in steps from the last recorded level. Each case runs on a new CardBench, so neither the
 * mute state nor the volume leaks from one to the next. sentBits checks a whole transfer while
 * decoding it, and wordOf takes the tuner word from the result. The state table sets up mute and
 * volume, runs one operation, then tunes once more to see the mute state that was left.
 */
#include <algorithm>

#include "support/card_test_support.h"

namespace kelvari {
namespace {

// The 24 bits of a RadioReveal transfer in sending order, checked write by write against the
// audio bit the transfer must carry.
std::string sentBits(const std::vector<PortEvent>& events, bool muted) {
    EXPECT_EQ(events.size(), 73u);  // 49 writes and 24 pauses
    // The loop indexes events up to 71, so a transfer of another length must stop here. An ASSERT
    // macro cannot do it in a function that returns a value.
    if (events.size() != 73u) return {};
    // The two bytes differ only in 0x08, the audio bit, which is clear while muted.
    const uint8_t base = muted ? 0xD1 : 0xD9;
    std::string bits;
    for (size_t i = 0; i < 24; ++i) {
        // Only the exact one byte counts as a one. Anything else is compared with the zero pattern
        // below and fails there.
        const bool one = events[3 * i].value == (base | 0x04);
        const uint8_t first = one ? uint8_t(base | 0x04) : base;
        EXPECT_EQ(events[3 * i], PortEvent::out(0x350, first)) << i;
        EXPECT_EQ(events[3 * i + 1], PortEvent::out(0x350, uint8_t(first | 0x02))) << i;
        EXPECT_EQ(events[3 * i + 2], PortEvent::pauseFor(1000)) << i;
        bits += one ? '1' : '0';
    }
    // The transfer ends on the base byte with bit 0 cleared: 0xD9 becomes 0xD8, and muted 0xD1
    // becomes 0xD0.
    EXPECT_EQ(events.back(), PortEvent::out(0x350, muted ? 0xD0 : 0xD8));
    return bits;
}

// The word is 13 bits, lowest first, and starts at the second bit sent; the first bit is not part
// of it.
uint32_t wordOf(const std::string& bits) {
    uint32_t word = 0;
    for (int i = 0; i < 13; ++i)
        if (bits[size_t(1 + i)] == '1') word |= 1u << i;
    return word;
}

// Every 50 kHz dial step has its own word: the frequency plus 10.7 MHz in 50 kHz steps.
TEST(RadioReveal, TuneWordFollowsTheDial) {
    // The loop counts in 10 kHz, so 8750 is 87.5 MHz and a step of 5 is 50 kHz. The first word is
    // (8750 + 1070) / 5 = 1964 and the last, at 10800, is 2374.
    for (uint32_t f10 = 8750; f10 <= 10800; f10 += 5) {
        CardBench bench(RadioReveal);
        bench.dispatch.Tune(f10 * 10000u);
        const std::string bits = sentBits(bench.bus.events(), false);
        // Stop on a bad transfer, since the checks below index into the string.
        ASSERT_EQ(bits.size(), 24u);
        EXPECT_EQ(wordOf(bits), (f10 - 8750) / 5 + 1964) << f10;
        EXPECT_EQ(bits[0], '0');
        EXPECT_EQ(bits.substr(14), "0000000101") << f10;
    }
}

TEST(RadioReveal, TuneWordEnds) {
    // A frequency between two steps takes the lower one: 87549999 still gives 1964.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {87500000, 1964}, {87549999, 1964}, {100000000, 2214}, {108000000, 2374}};
    for (const auto& [frequency, word] : cases) {
        CardBench bench(RadioReveal);
        bench.dispatch.Tune(frequency);
        EXPECT_EQ(wordOf(sentBits(bench.bus.events(), false)), word) << frequency;
    }
}

TEST(RadioReveal, TuneKeepsTheMuteState) {
    CardBench bench(RadioReveal);
    bench.dispatch.Mute();
    bench.bus.clear();
    bench.dispatch.Tune(95100000);
    const auto events = bench.bus.events();
    const auto serial = outValues(std::vector<PortEvent>(events.begin(), events.end() - 1));
    ASSERT_EQ(serial.size(), 48u);
    for (uint8_t v : serial)
        EXPECT_TRUE(v == 0xD1 || v == 0xD3 || v == 0xD5 || v == 0xD7) << int(v);
    EXPECT_EQ(wordOf(sentBits(events, true)), (9510 + 1070) / 5);
    // Still muted: the next tune carries the audio bit clear too.
    bench.bus.clear();
    bench.dispatch.Tune(95100000);
    EXPECT_EQ(bench.bus.events().back(), PortEvent::out(0x350, 0xD0));
}

enum class Op { Mute, Unmute, SetVolume };

struct StateCase {
    const char* name;
    bool mutedBefore;
    uint8_t volumeBefore;
    Op op;
    uint8_t level;
    std::vector<PortEvent> traffic;
    bool mutedAfter;
    uint8_t volumeAfter;
};

// One volume step is a pulse, a pause and the return to the playing byte 0xD8. The pulse clears
// one bit of that byte: 0x80 for a step down (0x58), 0x40 for a step up (0x98).
std::vector<PortEvent> steps(int count, uint8_t pulse) {
    return Trace(0x350)
        .repeat(count, [&](Trace& t) { t.out({pulse}).pause(100000).out({0xD8}); })
        .events();
}

// The number of steps is the distance between the levels, so 7 to 3 takes four pulses down. Going
// to zero is instead one long 0x48 that rests at 0xD0 and leaves the mute flag as it was. Setting
// a level other than zero ends a mute, and setting the same level then needs only the 0xD8.
std::vector<StateCase> stateCases() {
    // Trace calls extend the object they are made on, so each case works on its own copy.
    const Trace t(0x350);
    return {
        {"MuteWhilePlaying", false, 4, Op::Mute, 0, Trace(t).out({0xD0}).events(), true, 4},
        {"MuteWhileMuted", true, 4, Op::Mute, 0, Trace(t).out({0xD0}).events(), true, 4},
        {"UnmuteWhileMuted", true, 4, Op::Unmute, 0, Trace(t).out({0xD8}).events(), false, 4},
        {"UnmuteWhilePlaying", false, 4, Op::Unmute, 0, Trace(t).out({0xD8}).events(), false, 4},
        {"SameLevelWhileMuted", true, 5, Op::SetVolume, 5, Trace(t).out({0xD8}).events(), false, 5},
        {"SameLevelWhilePlaying", false, 5, Op::SetVolume, 5, {}, false, 5},
        {"ZeroFromFiveWhilePlaying", false, 5, Op::SetVolume, 0,
         Trace(t).out({0x48}).pause(2000000).out({0xD0}).events(), false, 0},
        {"ZeroFromFiveWhileMuted", true, 5, Op::SetVolume, 0,
         Trace(t).out({0x48}).pause(2000000).out({0xD0}).events(), true, 0},
        {"ZeroFromZero", false, 0, Op::SetVolume, 0, {}, false, 0},
        {"ThreeFromSevenWhileMuted", true, 7, Op::SetVolume, 3, steps(4, 0x58), false, 3},
        {"ThreeFromZero", false, 0, Op::SetVolume, 3, steps(3, 0x98), false, 3},
        {"FifteenFromZero", false, 0, Op::SetVolume, 15, steps(15, 0x98), false, 15},
        {"OneFromFifteen", false, 15, Op::SetVolume, 1, steps(14, 0x58), false, 1},
    };
}

class RadioRevealState : public ::testing::TestWithParam<StateCase> {};

TEST_P(RadioRevealState, FollowsTheStateTable) {
    const auto& c = GetParam();
    CardBench bench(RadioReveal);
    // The mute goes through the driver so that its own flag is set, while the volume is stored
    // directly and causes no steps. The clear afterwards keeps this setup out of the compared
    // traffic.
    if (c.mutedBefore) bench.dispatch.Mute();
    bench.state.CardVolume = c.volumeBefore;
    bench.bus.clear();
    switch (c.op) {
        case Op::Mute:
            bench.dispatch.Mute();
            break;
        case Op::Unmute:
            bench.dispatch.Unmute();
            break;
        case Op::SetVolume:
            bench.dispatch.SetVolume(c.level);
            break;
    }
    EXPECT_EQ(bench.bus.events(), c.traffic);
    EXPECT_EQ(bench.state.CardVolume.load(), c.volumeAfter);
    // The mute flag shows in the resting byte of the next tune.
    bench.bus.clear();
    bench.dispatch.Tune(100000000);
    EXPECT_EQ(bench.bus.events().back(), PortEvent::out(0x350, c.mutedAfter ? 0xD0 : 0xD8));
}

// The case names become test names, so each must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, RadioRevealState, ::testing::ValuesIn(stateCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RadioReveal, ProbeIsOneRead) {
    // Bit 1 alone decides: 0xFD has all the others set and still counts as a signal.
    const std::pair<uint8_t, int> cases[] = {{0x02, 1}, {0xFD, 0}, {0xFF, 1}, {0x00, 0}};
    for (const auto& [read, noSignal] : cases) {
        CardBench bench(RadioReveal);
        bench.bus.setReads({read});
        EXPECT_EQ(bench.dispatch.ProbeNoSignal(), noSignal) << int(read);
        EXPECT_EQ(bench.bus.events(), Trace(0x350).in(0, read).events());
    }
}

}  // namespace
}  // namespace kelvari
