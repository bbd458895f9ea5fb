/*
 * Compares the RadioTrack II family's complete event lists with expected traces, pauses included.
 * Tuning sends its word highest bit first, three writes to a bit, and both tune and unmute leave
 * the card at 0xC8. The tables supply the inputs, and their values also name the generated tests.
 */
#include "support/card_test_support.h"

namespace kelvari {
namespace {

struct TuneCase {
    uint32_t frequency;
    // The word is four times the whole 50 kHz steps in the frequency plus 10.7 MHz: 87550000 gives
    // 98250000 / 50000 = 1965, and 1965 * 4 = 7860.
    uint32_t word;
    const char* bits;  // bit 14 first
};

class RadioTrack2Tune : public ::testing::TestWithParam<TuneCase> {};

TEST_P(RadioTrack2Tune, OpensSendsTenZerosAndTheWordThenRests) {
    const auto& c = GetParam();
    // Checks that the table's two spellings of the word agree before either is used.
    ASSERT_EQ(bitsOf(c.word, 14, 0), c.bits);
    CardBench bench(RadioTrack2, 0x30F);
    bench.dispatch.Tune(c.frequency);
    Trace expected(0x30F);
    expected.out({0xC8, 0xC9, 0xC9});
    const std::string bits = std::string(10, '0') + c.bits;
    for (char b : bits) {
        // A bit is put out, held while 0x02 goes high and low again, and differs between one and
        // zero only in 0x04.
        if (b == '1')
            expected.out({0x05, 0x07, 0x05});
        else
            expected.out({0x01, 0x03, 0x01});
    }
    expected.out({0xC8});
    EXPECT_EQ(bench.bus.events(), expected.events());
    // Three opening writes, 25 bits of three and one closing write make 79.
    EXPECT_EQ(bench.bus.writtenValues().size(), 79u);
}

// The frequency names the test, so it may appear only once in the table.
INSTANTIATE_TEST_SUITE_P(Words, RadioTrack2Tune,
                         ::testing::Values(TuneCase{87500000, 7856, "001111010110000"},
                                           TuneCase{87510000, 7856, "001111010110000"},
                                           TuneCase{87512500, 7856, "001111010110000"},
                                           TuneCase{87519999, 7856, "001111010110000"},
                                           TuneCase{87550000, 7860, "001111010110100"},
                                           TuneCase{100000000, 8856, "010001010011000"},
                                           TuneCase{100100000, 8864, "010001010100000"},
                                           TuneCase{108000000, 9496, "010010100011000"}),
                         [](const auto& info) {
                             return "Hz" + std::to_string(info.param.frequency);
                         });

TEST(RadioTrack2, MuteIsOneWriteUnmuteTwo) {
    CardBench bench(RadioTrack2);
    bench.dispatch.Mute();
    EXPECT_EQ(bench.bus.events(), Trace(0x350).out({0x01}).events());
    bench.bus.clear();
    bench.dispatch.Unmute();
    EXPECT_EQ(bench.bus.events(), Trace(0x350).out({0x00, 0xC8}).events());
}

struct ProbeCase {
    uint8_t read;
    int noSignal;
};

class RadioTrack2Probe : public ::testing::TestWithParam<ProbeCase> {};

// The whole byte is compared, not a mask: 0xFF contains every bit of 0xFA and still gives 0. The
// read sits between a long pause before it and a short one after.
TEST_P(RadioTrack2Probe, OnlyFAMeansNoSignalAndNothingIsWritten) {
    CardBench bench(RadioTrack2);
    bench.bus.setReads({GetParam().read});
    EXPECT_EQ(bench.dispatch.ProbeNoSignal(), GetParam().noSignal);
    EXPECT_EQ(bench.bus.events(),
              Trace(0x350).pause(350000).in(0, GetParam().read).pause(10000).events());
}

INSTANTIATE_TEST_SUITE_P(Reads, RadioTrack2Probe,
                         ::testing::Values(ProbeCase{0xFA, 1}, ProbeCase{0xFB, 0},
                                           ProbeCase{0xF8, 0}, ProbeCase{0xFF, 0}),
                         [](const auto& info) { return "Read" + std::to_string(info.param.read); });

}  // namespace
}  // namespace kelvari
