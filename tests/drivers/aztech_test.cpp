/*
 * Pins down the port traffic of the Aztech family, which the fixture gets by leaving the card
 * number at its default. Tunes go through tuneWrites, which returns the written bytes; sentBits
 * turns them back into 24 bits and wordOf reads the tuner word from the first 14. The volume tests
 * follow CardVolume in the shared RadioState, since unmute and tune both write it back to the
 * card.
 */
#include <gtest/gtest.h>

#include "core/dispatch.h"
#include "platform/ports/recording_bus.h"

namespace kelvari {
namespace {

struct AztechFixture : ::testing::Test {
    RecordingBus bus;
    PortAccess io{&bus};
    RadioState state;
    CardDispatch dispatch{state, io};

    std::vector<uint8_t> tuneWrites(uint32_t frequency, int32_t stereoWanted = 1) {
        // Dropping earlier traffic first makes the returned bytes those of this tune alone, even
        // after a mute.
        bus.clear();
        state.StereoWanted = stereoWanted;
        dispatch.Tune(frequency);
        return bus.writtenValues();
    }
};

// The 24 bits a tune sends, read back from its writes; fails on any write outside the pattern.
std::vector<int> sentBits(const std::vector<uint8_t>& w) {
    std::vector<int> bits;
    EXPECT_EQ(w.size(), 98u);
    // 24 bits of four writes each take the first 96 writes; the last two are not tuner bits and
    // are left to the tests. The second bound is needed because the size check above does not stop
    // the function on a short transfer.
    for (size_t i = 0; i + 4 <= 96 && i + 4 <= w.size(); i += 4) {
        const std::vector<uint8_t> group(w.begin() + i, w.begin() + i + 4);
        if (group == std::vector<uint8_t>{0x02, 0x02, 0x42, 0x42}) {
            bits.push_back(0);
        } else if (group == std::vector<uint8_t>{0x82, 0x82, 0xC2, 0xC2}) {
            bits.push_back(1);
        } else {
            ADD_FAILURE() << "write group " << i / 4 << " is no tuner bit";
            // The placeholder keeps later bits at their own index; wordOf counts it as 0.
            bits.push_back(-1);
        }
    }
    return bits;
}

// Rebuilds the word from the first 14 bits, lowest bit first, and throws if there are fewer. For
// 100 MHz the bits begin 1, 1, 0 and the word is 1107, or 1024 + 64 + 16 + 2 + 1.
uint32_t wordOf(const std::vector<int>& bits) {
    uint32_t word = 0;
    for (int i = 0; i < 14; ++i)
        if (bits.at(i) == 1) word |= 1u << i;
    return word;
}

TEST_F(AztechFixture, TuneSendsTheWorkedExample) {
    const auto w = tuneWrites(100000000);
    ASSERT_EQ(w.size(), 98u);
    const std::vector<uint8_t> head = {0x82, 0x82, 0xC2, 0xC2, 0x82, 0x82,
                                       0xC2, 0xC2, 0x02, 0x02, 0x42, 0x42};
    EXPECT_EQ(std::vector<uint8_t>(w.begin(), w.begin() + 12), head);
    // The transfer closes with a 0x00 and then the card volume, which starts at 1.
    EXPECT_EQ(w[96], 0x00);
    EXPECT_EQ(w[97], 0x01);
    for (const auto& e : bus.events()) {
        EXPECT_EQ(e.kind, PortEvent::Kind::Out);  // no pause, no read
        EXPECT_EQ(e.port, 0x350);
    }
}

TEST_F(AztechFixture, TuneWordAndFixedBits) {
    // The word is the frequency in whole 100 kHz steps plus 107: 91200000 gives 912 + 107 = 1019.
    // The last case gives 16277 + 107 = 16384, which is 1 shifted left by 14, so all 14 bits sent
    // are 0.
    const struct {
        uint32_t frequency;
        uint32_t word;
    } cases[] = {
        {87500000, 982},   {87550000, 982},  // the 100 kHz step truncates 50 kHz away
        {91200000, 1019},  {100000000, 1107},
        {108000000, 1187}, {1627700000, 0},  // word 16384: bits above 13 are dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        const auto bits = sentBits(tuneWrites(c.frequency));
        ASSERT_EQ(bits.size(), 24u);
        EXPECT_EQ(wordOf(bits), c.word);
        // Of bits 14 to 23 only the last is set. Bit 16 is 0 because tuneWrites asks for stereo by
        // default.
        const std::vector<int> rest(bits.begin() + 14, bits.end());
        EXPECT_EQ(rest, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    }
}

TEST_F(AztechFixture, OnlyBit16CarriesTheStereoChoice) {
    const auto stereo = tuneWrites(91200000, 1);
    const auto mono = tuneWrites(91200000, 0);
    ASSERT_EQ(mono.size(), stereo.size());
    for (size_t i = 0; i < mono.size(); ++i) {
        // Bit 16 takes writes 64 to 67, as each bit is four writes long. They are compared
        // separately below.
        if (i >= 64 && i < 68) continue;
        EXPECT_EQ(mono[i], stereo[i]) << "write " << i;
    }
    EXPECT_EQ(std::vector<uint8_t>(stereo.begin() + 64, stereo.begin() + 68),
              (std::vector<uint8_t>{0x02, 0x02, 0x42, 0x42}));
    EXPECT_EQ(std::vector<uint8_t>(mono.begin() + 64, mono.begin() + 68),
              (std::vector<uint8_t>{0x82, 0x82, 0xC2, 0xC2}));
    // Only 1 asks for stereo; the other values tried send the same bytes as 0.
    for (int32_t other : {2, -1}) EXPECT_EQ(tuneWrites(91200000, other), mono) << other;
}

TEST_F(AztechFixture, TuneAfterMuteEndsPlayingAtCardVolume) {
    state.CardVolume = 5;
    // The mute does not outlast a tune in this family: the closing write is the kept volume, 5,
    // and not 0.
    dispatch.Mute();
    const auto w = tuneWrites(95100000);
    EXPECT_EQ(w[96], 0x00);
    EXPECT_EQ(w.back(), 0x05);
    EXPECT_EQ(state.CardVolume.load(), 5);
}

TEST_F(AztechFixture, VolumeMuteAndUnmute) {
    state.CardVolume = 4;
    dispatch.Mute();
    EXPECT_EQ(bus.writtenValues(), (std::vector<uint8_t>{0x00, 0x00}));
    EXPECT_EQ(state.CardVolume.load(), 4);  // kept for the unmute
    bus.clear();
    dispatch.Unmute();
    EXPECT_EQ(bus.writtenValues(), (std::vector<uint8_t>{0x04, 0x04}));

    bus.clear();
    dispatch.SetVolume(0);  // silent, and a later unmute stays silent
    dispatch.Unmute();
    EXPECT_EQ(bus.writtenValues(), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(state.CardVolume.load(), 0);

    bus.clear();
    dispatch.SetVolume(5);
    EXPECT_EQ(bus.writtenValues(), (std::vector<uint8_t>{0x05, 0x05}));
    EXPECT_EQ(state.CardVolume.load(), 5);
}

TEST_F(AztechFixture, ProbeNoSignalSamples) {
    // No signal needs two equal samples with bit 1 set. 0x02 then 0x03 has the bit in both but the
    // samples differ, and 0xFD twice is equal but lacks the bit, so both give 0.
    const struct {
        uint8_t first, second;
        int noSignal;
    } cases[] = {{0x02, 0x02, 1}, {0x02, 0x03, 0}, {0x00, 0x00, 0},
                 {0xFF, 0xFF, 1}, {0xFD, 0xFD, 0}, {0x03, 0x02, 0}};
    for (const auto& c : cases) {
        // The casts print numbers; a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << int(c.first) << "," << int(c.second));
        bus.clear();
        bus.setReads({c.first, c.second});
        EXPECT_EQ(dispatch.ProbeNoSignal(), c.noSignal);
        EXPECT_EQ(bus.events(),
                  (std::vector<PortEvent>{PortEvent::in(0x350, c.first), PortEvent::pauseFor(1000),
                                          PortEvent::in(0x350, c.second)}));
    }
}

TEST_F(AztechFixture, StereoPresentReadsBitZero) {
    // Stereo is reported when bit 0 is clear: 0xFE gives 1 although every other bit is set, and
    // 0x01 gives 0.
    const struct {
        uint8_t read;
        int stereo;
    } cases[] = {{0xFE, 1}, {0xFF, 0}, {0x00, 1}, {0x01, 0}};
    for (const auto& c : cases) {
        bus.clear();
        bus.setReads({c.read});
        EXPECT_EQ(dispatch.StereoPresent(), c.stereo) << int(c.read);
        EXPECT_EQ(bus.events(), (std::vector<PortEvent>{PortEvent::in(0x350, c.read)}));
    }
}

TEST_F(AztechFixture, EveryAccessGoesToPort) {
    state.Port = 0x20C;
    dispatch.Tune(88300000);
    dispatch.Mute();
    dispatch.ProbeNoSignal();
    for (const auto& e : bus.events()) {
        // A pause is logged among the accesses but is not one, so its port is not compared.
        if (e.kind != PortEvent::Kind::Pause) {
            EXPECT_EQ(e.port, 0x20C);
        }
    }
}

}  // namespace
}  // namespace kelvari
