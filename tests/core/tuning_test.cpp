/*
 * Checks the arithmetic between a frequency in hertz, a position on the dial and the volume a card
 * is given. The dial runs from 0 at 87.5 MHz to 20500 at 108 MHz, one step per kilohertz. Volume
 * positions run from 0 to 15, and how they become a level depends on the card.
 */
#include "core/tuning.h"

#include <gtest/gtest.h>

#include "core/radio_state.h"

namespace kelvari {
namespace {

// 91234000 is 3734000 Hz above the bottom, so position 3734. Frequencies below the band give 0
// instead of wrapping round to the top, and 0xFFFFFFFF gives the top, which a signed value of -1
// would not.
TEST(DialRules, PositionForFrequencyDividesUnsignedThenClamps) {
    const struct {
        uint32_t frequency;
        int position;
    } cases[] = {
        {0, 0},  // not the top of the band
        {87400000, 0},
        {87500999, 0},  // below the first kilohertz step
        {87501000, 1},
        {91234000, 3734},
        {91230000, 3730},
        {101700000, 14200},
        {101730000, 14230},
        {108000000, 20500},
        {108100000, 20500},
        {uint32_t(0) - 100000u, 20500},
        {0xFFFFFFFFu, 20500},
    };
    for (const auto& c : cases) EXPECT_EQ(dialPositionFor(c.frequency), c.position) << c.frequency;
}

TEST(DialRules, SnapsDownToTheFiftyKilohertzGrid) {
    const int cases[][2] = {{0, 0},         {49, 0},       {50, 50},     {99, 50},
                            {3734, 3700},   {3749, 3700},  {3750, 3750}, {3751, 3750},
                            {20499, 20450}, {20500, 20500}};
    for (const auto& c : cases) EXPECT_EQ(snapDialPosition(c[0]), c[1]) << c[0];
}

TEST(DialRules, FrequencyAndPercent) {
    EXPECT_EQ(frequencyForDialPosition(0), 87500000u);
    EXPECT_EQ(frequencyForDialPosition(3700), 91200000u);
    EXPECT_EQ(frequencyForDialPosition(20500), 108000000u);
    // Percentages are cut, not rounded: 1 of 15 is 6.67 and gives 6.
    EXPECT_EQ(dialPercent(3700), 18);
    EXPECT_EQ(dialPercent(20500), 100);
    EXPECT_EQ(volumePercent(1), 6);
    EXPECT_EQ(volumePercent(15), 100);
}

// Four positions share a level, and the levels go 0, 1, 4, 5.
TEST(VolumeLevel, AztechHasFourLevelsAndNoneAboveFifteen) {
    const int aztech[][2] = {{-3, 0}, {0, 0},  {3, 0},  {4, 1}, {7, 1},
                             {8, 4},  {11, 4}, {12, 5}, {15, 5}};
    for (const auto& c : aztech) EXPECT_EQ(volumeLevelFor(Aztech, c[0]), uint8_t(c[1])) << c[0];
    EXPECT_EQ(volumeLevelFor(Aztech, 16), std::nullopt);
}

TEST(VolumeLevel, OtherCardsTakeThePositionAsAByte) {
    for (int32_t card : {1, 2, 3, 4, 7}) {
        EXPECT_EQ(volumeLevelFor(card, 0), 0);
        EXPECT_EQ(volumeLevelFor(card, 15), 15);
        // Only the low byte is kept: 300 becomes 44.
        EXPECT_EQ(volumeLevelFor(card, 300), uint8_t(300 & 0xFF));
    }
}

}  // namespace
}  // namespace kelvari
