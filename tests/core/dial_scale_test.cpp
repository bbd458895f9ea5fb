// The dial's scale: the ISA families' fixed band, and a radio device's band of its region.
#include "core/dial_scale.h"

#include <gtest/gtest.h>

#include "core/tuning.h"

namespace kelvari {
namespace {

TEST(DialScale, EachRegionsDialCoversItsBandInItsSteps) {
    const struct Case {
        Region region;
        // A position counts kHz from the bottom of the band, so the maximum is the band's width:
        // the Americas' 87.9 to 107.9 MHz gives 20000.
        int maximum, arrowStep;
        // A frequency, where the dial puts it and where a move there ends.
        uint32_t hz;
        // Snapping goes to the nearest whole step, and a tie goes up. With steps of 200, position
        // 100 becomes 200 and 90 becomes 0; with steps of 50, 7370 becomes 7350.
        int position, snapped;
        uint32_t tuned;
        // The share of the maximum, cut and not rounded: 7350 of 20500 is 35.8 and shows as 35.
        int percent;
    } cases[] = {
        {Region::Europe, 20500, 50, 94870000, 7370, 7350, 94850000, 35},
        {Region::Americas, 20000, 200, 88000000, 100, 200, 88100000, 1},
        {Region::Americas, 20000, 200, 87990000, 90, 0, 87900000, 0},
        {Region::Japan, 19000, 100, 76440000, 440, 400, 76400000, 2},
        {Region::Oirt, 8200, 50, 65840000, 40, 50, 65850000, 0},
        {Region::Oirt, 8200, 50, 74000000, 8200, 8200, 74000000, 100},
        {Region::Wide, 32000, 50, 101730000, 25730, 25750, 101750000, 80},
        // Outside the band: at its edge.
        {Region::Oirt, 8200, 50, 101700000, 8200, 8200, 74000000, 100},
        {Region::Japan, 19000, 100, 0, 0, 0, 76000000, 0},
    };
    for (const Case& c : cases) {
        const DialScale scale(regionBand(c.region));
        const std::string at = regionKey(c.region) + " " + std::to_string(c.hz);
        EXPECT_FALSE(scale.fixedBand());
        EXPECT_EQ(scale.maximum(), c.maximum) << at;
        EXPECT_EQ(scale.arrowStep(), c.arrowStep) << at;
        EXPECT_EQ(scale.pageStep(), 2 * c.arrowStep) << at;
        EXPECT_EQ(scale.positionFor(c.hz), c.position) << at;
        EXPECT_EQ(scale.snap(c.position), c.snapped) << at;
        // Frequency and percent are taken from the snapped position, not from the one the
        // frequency gave. That is why 94.87 MHz comes back as 94.85.
        EXPECT_EQ(scale.frequencyFor(c.snapped), c.tuned) << at;
        EXPECT_EQ(scale.percent(c.snapped), c.percent) << at;
    }
}

TEST(DialScale, ATopBetweenTwoStepsSnapsToTheLastWholeOne) {
    // A copy of the region's band with its top moved, so that the maximum is no multiple of the
    // 200 kHz step. Position 100 is a tie and would round up to 200, past the end of the dial, so
    // it has to fall back to 0. A position below zero ends at 0 as well.
    FmBand band = regionBand(Region::Americas);
    band.highHz = 88000000;  // 100 kHz above the bottom, half a step
    const DialScale scale(band);
    EXPECT_EQ(scale.maximum(), 100);
    EXPECT_EQ(scale.snap(100), 0);
    EXPECT_EQ(scale.snap(-20), 0);
}

TEST(DialScale, TheFixedBandKeepsTheCardsRules) {
    // A scale made without a band is the fixed one. Most of its expected values come from the free
    // functions of the tuning header, so these checks hold the two in agreement and would follow a
    // change made there.
    const DialScale fixed;
    EXPECT_TRUE(fixed.fixedBand());
    EXPECT_EQ(fixed.maximum(), kDialMax);
    EXPECT_EQ(fixed.arrowStep(), 50);
    EXPECT_EQ(fixed.pageStep(), 100);
    for (uint32_t hz : {0u, 65800000u, 91234000u, 108100000u})
        EXPECT_EQ(fixed.positionFor(hz), dialPositionFor(hz)) << hz;
    // 3749 and 3751 lie on either side of 3750, a multiple of the arrow step of 50.
    for (int p : {0, 3749, 3751, 20500}) {
        EXPECT_EQ(fixed.snap(p), snapDialPosition(p)) << p;
        EXPECT_EQ(fixed.percent(p), dialPercent(p)) << p;
        EXPECT_EQ(fixed.frequencyFor(p), frequencyForDialPosition(p)) << p;
    }
    // The Europe scale in the next test shows the same 99.95 MHz with both decimals.
    EXPECT_EQ(fixed.namePrefix(99950000), "  99.9   ");  // the tenth cut, as ever
    EXPECT_NE(fixed, DialScale(regionBand(Region::Europe)));
    EXPECT_EQ(DialScale(regionBand(Region::Oirt)), DialScale(regionBand(Region::Oirt)));
}

TEST(DialScale, NamePrefixesShowTheBandsStepsInTheFixedBandsRoom) {
    // A second decimal takes the place of one trailing blank, so "  66.0   " and "  65.85  " are
    // both nine characters long. From 100 MHz on the two leading blanks go, and the prefix has
    // eight.
    const struct {
        Region region;
        uint32_t hz;
        const char* prefix;
    } cases[] = {
        {Region::Americas, 87900000, "  87.9   "}, {Region::Americas, 107900000, "107.9   "},
        {Region::Oirt, 65850000, "  65.85  "},     {Region::Oirt, 66000000, "  66.0   "},
        {Region::Europe, 99950000, "  99.95  "},   {Region::Europe, 101750000, "101.75  "},
        {Region::Japan, 76000000, "  76.0   "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialScale(regionBand(c.region)).namePrefix(c.hz), c.prefix) << c.hz;
}

TEST(DialScale, AStationIsTheOneTunedOnTheSameStep) {
    // Two frequencies match when they belong to the same step, not when they are equal. In the
    // Americas 87.94 lies 40 kHz above 87.9 and snaps back to it, while 88.0 is the tie that snaps
    // up to 88.1. Below Japan's band positions alone can't decide, as they all end at 0: 65.85
    // must not match 76.0, yet 65.84 and 65.8 do, being less than half a 100 kHz step apart.
    const struct {
        Region region;
        uint32_t stored, tuned;
        bool same;
    } cases[] = {
        {Region::Americas, 87900000, 87900000, true},
        {Region::Americas, 88000000, 87900000, false},  // nearer the step above
        {Region::Americas, 87940000, 87900000, true},
        {Region::Oirt, 65850000, 65800000, false},
        // Below the band: not every frequency there is its bottom.
        {Region::Japan, 65850000, 76000000, false},
        {Region::Japan, 65840000, 65800000, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialScale(regionBand(c.region)).sameStation(c.stored, c.tuned), c.same)
            << regionKey(c.region) << " " << c.stored << " " << c.tuned;
}

}  // namespace
}  // namespace kelvari
