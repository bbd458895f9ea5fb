#include "support/card_test_support.h"

namespace kelvari {
namespace {

constexpr uint16_t kBase = 0x30C;

struct SentTune {
    uint64_t word = 0;  // the 45 bits sent, at W bits 63 to 19
    uint16_t count = 0;
};

// Checks the whole frame around the 45 bits and reads the word back from the writes. A level
// 1 to 15 goes out as the byte below it.
SentTune decodeTune(const std::vector<PortEvent>& events, uint8_t level) {
    SentTune sent;
    EXPECT_EQ(events.size(), 147u);  // 143 writes, 2 reads, 2 pauses
    if (events.size() != 147u) return sent;
    const std::vector<PortEvent> head(events.begin(), events.begin() + 5);
    EXPECT_EQ(head, Trace(kBase).out({0x00, 0x00}).in(3, 0xFF).out({0x40, 0xC0}).events());
    for (int i = 0; i < 45; ++i) {
        std::vector<uint8_t> bit;
        for (int k = 0; k < 3; ++k) bit.push_back(events[size_t(5 + 3 * i + k)].value);
        const bool one = bit == std::vector<uint8_t>{0x80, 0x00, 0x80};
        if (!one) {
            EXPECT_EQ(bit, (std::vector<uint8_t>{0xC0, 0x40, 0xC0})) << "bit " << i;
        }
        if (one) sent.word |= 1ull << (63 - i);
    }
    const std::vector<PortEvent> tail(events.begin() + 140, events.end());
    EXPECT_EQ(tail, Trace(kBase)
                        .out({0x80, 0xC0, 0x40})
                        .pause(20000)
                        .out({uint8_t(level - 1)})
                        .pause(10000)
                        .in(2, 0xFF)
                        .events());
    sent.count = uint16_t(((sent.word >> 47) & 0xFF) | (((sent.word >> 38) & 0xFF) << 8));
    return sent;
}

SentTune tune(uint32_t frequency, uint8_t level = 1) {
    CardBench bench(Zoltrix, kBase);
    bench.state.CardVolume = level;
    bench.dispatch.Tune(frequency);
    return decodeTune(bench.bus.events(), level);
}

struct WordCase {
    uint32_t frequency;
    uint16_t count;
    uint64_t word;
};

class ZoltrixTune : public ::testing::TestWithParam<WordCase> {};

TEST_P(ZoltrixTune, SendsTheWorkedCountAndWord) {
    const SentTune sent = tune(GetParam().frequency);
    EXPECT_EQ(sent.count, GetParam().count);
    EXPECT_EQ(sent.word, GetParam().word);
}

INSTANTIATE_TEST_SUITE_P(Words, ZoltrixTune,
                         ::testing::Values(WordCase{87500000, 19640, 0xC4DC532C10080000},
                                           WordCase{88000000, 19740, 0xC48E536C10080000},
                                           WordCase{88050000, 19750, 0xC493536C10080000},
                                           WordCase{88100000, 19760, 0xC498536C10080000},
                                           WordCase{100000000, 22140, 0xC4BE55AC10080000},
                                           WordCase{100009999, 22140, 0xC4BE55AC10080000},
                                           WordCase{100100000, 22160, 0xC4C855AC10080000},
                                           WordCase{108000000, 23740, 0xC4DE572C10080000}),
                         [](const auto& info) {
                             return "Hz" + std::to_string(info.param.frequency);
                         });

TEST(Zoltrix, HundredMegahertzInSendingOrder) {
    EXPECT_EQ(bitsOf(tune(100000000, 9).word, 63, 19),
              "110001001"
              "01111100"
              "1"
              "01010110"
              "1011000001000000001");
}

// Every raster frequency: the count is 2 × F10 + 2140, the frequency plus 10.7 MHz in 5 kHz, as
// the kernel's driver counts (a count of 2130 would tune the card 50 kHz low); the fixed bits
// never change.
TEST(Zoltrix, EveryRasterFrequencyCountsTheIntermediateFrequency) {
    for (uint32_t f10 = 8750; f10 <= 10800; f10 += 5) {
        const SentTune sent = tune(f10 * 10000u);
        EXPECT_EQ(sent.count, 2 * f10 + 2140) << f10;
        EXPECT_EQ(bitsOf(sent.word, 63, 55), "110001001") << f10;
        EXPECT_EQ(bitsOf(sent.word, 37, 19), "1011000001000000001") << f10;
        EXPECT_EQ(bitsOf(sent.word, 46, 46), "1") << f10;
        EXPECT_EQ(sent.word & 0x7FFFF, 0u);
    }
}

// Stored frequencies reach the driver unchecked: only the count's low 16 bits are sent.
TEST(Zoltrix, CountOutsideTheBandKeepsItsLowBits) {
    const std::pair<uint32_t, uint16_t> cases[] = {
        {0, 2140},          {10000, 2142},      {44000000, 10940},
        {176100000, 37360}, {200000000, 42140}, {4294967295u, 9164},
    };
    for (const auto& [frequency, count] : cases)
        EXPECT_EQ(tune(frequency).count, count) << frequency;
}

// The mute is two zeros confirmed by a read of base + 3 (a byte written there instead would be
// taken as a level); a level goes out as the byte below it, so level 0 is the mute.
TEST(Zoltrix, VolumeMuteAndUnmute) {
    const auto mute = [] { return Trace(kBase).out({0x00, 0x00}).in(3, 0xFF); };
    const auto level = [](uint8_t byte) {
        return Trace(kBase).out({byte}).pause(10000).in(2, 0xFF);
    };
    const std::pair<uint8_t, Trace> cases[] = {
        {0, mute()}, {1, level(0x00)}, {9, level(0x08)}, {15, level(0x0E)}};
    for (const auto& [volume, sent] : cases) {
        CardBench bench(Zoltrix, kBase);
        bench.dispatch.SetVolume(volume);
        EXPECT_EQ(bench.state.CardVolume.load(), volume);
        bench.dispatch.Mute();
        bench.dispatch.Unmute();
        std::vector<PortEvent> expected = sent.events();
        const auto muted = mute().events();
        expected.insert(expected.end(), muted.begin(), muted.end());
        const auto again = sent.events();
        expected.insert(expected.end(), again.begin(), again.end());
        EXPECT_EQ(bench.bus.events(), expected) << int(volume);
    }
}

// Level 0 tunes too, and the card stays silent: the tune ends with the mute.
TEST(Zoltrix, TuneAtLevelZeroEndsMuted) {
    CardBench bench(Zoltrix, kBase);
    bench.state.CardVolume = 0;
    bench.dispatch.Tune(100000000);
    const auto events = bench.bus.events();
    ASSERT_EQ(events.size(), 147u);
    const std::vector<PortEvent> tail(events.end() - 7, events.end());
    EXPECT_EQ(
        tail,
        Trace(kBase).out({0x80, 0xC0, 0x40}).pause(20000).out({0x00, 0x00}).in(3, 0xFF).events());
}

struct ProbeCase {
    uint8_t first;
    uint8_t second;
    int noSignal;
};

class ZoltrixProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ZoltrixProbe, SignalOnlyWhenBothSamplesReadDF) {
    const auto& c = GetParam();
    CardBench bench(Zoltrix, kBase);
    bench.state.CardVolume = 7;
    bench.bus.setReads({c.first, c.second});
    EXPECT_EQ(bench.dispatch.ProbeNoSignal(), c.noSignal);
    EXPECT_EQ(bench.bus.events(), Trace(kBase)
                                      .out({0x00, 0x06})
                                      .pause(10000)
                                      .in(0, c.first)
                                      .pause(1000)
                                      .in(0, c.second)
                                      .events());
}

INSTANTIATE_TEST_SUITE_P(Samples, ZoltrixProbe,
                         ::testing::Values(ProbeCase{0xDF, 0xDF, 0}, ProbeCase{0xDF, 0xCF, 1},
                                           ProbeCase{0xCF, 0xDF, 1}, ProbeCase{0xCF, 0xCF, 1},
                                           ProbeCase{0xEF, 0xEF, 1}, ProbeCase{0xFF, 0xFF, 1}),
                         [](const auto& info) {
                             return "Reads" + std::to_string(info.param.first) + "Then" +
                                    std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace kelvari
