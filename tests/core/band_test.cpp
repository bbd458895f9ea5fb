// The regions' FM bands and the one a radio device can receive of them.
#include "core/band.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvari {
namespace {

// A device that lists no bands is judged by its low and high limits alone.
RadioDeviceInfo device(uint32_t low, uint32_t high, std::vector<RadioBand> bands = {}) {
    RadioDeviceInfo info;
    info.lowHz = low;
    info.highHz = high;
    info.bands = std::move(bands);
    return info;
}

TEST(FmBand, TheRegionCutToWhatTheDeviceReceives) {
    // vivid: one tuner from 0.52 to 108 MHz, its FM band 64 to 108 MHz.
    const RadioDeviceInfo vivid =
        device(520000, 108000000,
               {{520000, 1710000, false}, {64000000, 108000000, true}, {2300000, 26100000, false}});
    const RadioDeviceInfo usb = device(87500000, 108000000);
    const RadioDeviceInfo japanOnly = device(76000000, 91000000);
    struct Case {
        Region region;
        RadioDeviceInfo info;
        // The band is the overlap of region and device, with its ends on the region's grid: a
        // device that stops at 107.95 MHz gives Europe 107.9, the last 100 kHz step below it.
        // Japan's 76 to 95 MHz lies inside vivid's FM band and stays whole.
        uint32_t low, high, step;
        int deemphasis;
    } cases[] = {
        {Region::Europe, vivid, 87500000, 108000000, 100000, 50},
        {Region::Japan, vivid, 76000000, 95000000, 100000, 50},
        {Region::Oirt, vivid, 65800000, 74000000, 50000, 50},
        {Region::Americas, usb, 87900000, 107900000, 200000, 75},
        {Region::Wide, usb, 87500000, 108000000, 100000, 50},  // from the device's bottom
        {Region::Wide, japanOnly, 76000000, 91000000, 100000, 50},
        {Region::Europe, device(87500000, 107950000), 87500000, 107900000, 100000, 50},
    };
    for (const Case& c : cases) {
        const BandChoice choice = bandForDevice(c.region, c.info);
        // The band is dereferenced below, so a missing one has to end the test here, with the
        // reason the function gave.
        ASSERT_TRUE(choice.band) << regionKey(c.region) << ": " << choice.error;
        EXPECT_EQ(choice.band->lowHz, c.low) << regionKey(c.region);
        EXPECT_EQ(choice.band->highHz, c.high) << regionKey(c.region);
        EXPECT_EQ(choice.band->stepHz, c.step) << regionKey(c.region);
        EXPECT_EQ(choice.band->deemphasisUs, c.deemphasis) << regionKey(c.region);
    }
}

TEST(FmBand, ARangeOfZeroWidthOrARegionOutOfReachIsSaid) {
    // Low equal to high would leave Europe a band of a single frequency, 87.5 MHz; it is refused
    // with its own message.
    const BandChoice zero = bandForDevice(Region::Europe, device(87500000, 87500000));
    EXPECT_FALSE(zero.band);
    EXPECT_EQ(zero.error, "the device reports a frequency range of zero width (87.5 to 87.5 MHz)");
    const BandChoice oirt = bandForDevice(Region::Oirt, device(87500000, 108000000));
    EXPECT_FALSE(oirt.band);
    EXPECT_EQ(oirt.error,
              "the device cannot receive the oirt band (65.8 to 74 MHz): it tunes 87.5 to 108 MHz");
}

TEST(FmBand, SnapsToTheGridInsideTheBandAndWritesItsSteps) {
    const FmBand europe = regionBand(Region::Europe);
    const FmBand americas = regionBand(Region::Americas);
    // A frequency halfway between two steps goes up: 98.95 MHz gives 99.0, and one hertz less
    // gives 98.9. Outside the band the nearest end is taken.
    EXPECT_EQ(snapToGrid(98950000, europe), 99000000u);
    EXPECT_EQ(snapToGrid(98949999, europe), 98900000u);
    EXPECT_EQ(snapToGrid(60000000, europe), 87500000u);
    EXPECT_EQ(snapToGrid(120000000, europe), 108000000u);
    // The grid counts from the band's lowest frequency, not from zero: 87.9 plus 50 steps of 0.2
    // is 97.9 and plus 51 is 98.1, so 98.0 is halfway and goes up.
    EXPECT_EQ(snapToGrid(98000000, americas), 98100000u);  // odd tenths only
    EXPECT_EQ(bandFrequencyText(98000000, europe), "98.0 MHz");
    // A band with 50 kHz steps needs the second decimal; 98.0 above gets one.
    EXPECT_EQ(bandFrequencyText(66050000, regionBand(Region::Oirt)), "66.05 MHz");
    for (Region r : {Region::Europe, Region::Americas, Region::Japan, Region::Oirt, Region::Wide})
        EXPECT_EQ(regionFromKey(regionKey(r)), r);
    EXPECT_FALSE(regionFromKey("mars"));
}

TEST(FmBand, TheRegionChoiceOffersEachRegionAsTheDeviceReceivesIt) {
    const RadioDeviceInfo vivid =
        device(520000, 108000000, {{520000, 1710000, false}, {64000000, 108000000, true}});
    const RadioDeviceInfo usb = device(87500000, 108000000);
    const struct {
        // Empty when no device is open; the regions then appear uncut and as receivable.
        std::optional<RadioDeviceInfo> device;
        Region region;
        const char* text;
        bool receivable;
    } cases[] = {
        {vivid, Region::Oirt, "OIRT: 65.8 to 74 MHz, 50 kHz steps", true},
        {vivid, Region::Europe, "Europe: 87.5 to 108 MHz, 50 kHz steps", true},
        {usb, Region::Americas, "Americas: 87.9 to 107.9 MHz, 200 kHz steps", true},
        {usb, Region::Japan, "Japan: 87.5 to 95 MHz, 100 kHz steps", true},
        {usb, Region::Wide, "Wide: 87.5 to 108 MHz, 50 kHz steps", true},
        {usb, Region::Oirt, "OIRT: not received", false},
        {device(87500000, 87500000), Region::Europe, "Europe: not received", false},
        // Not open now: the whole band.
        {std::nullopt, Region::Japan, "Japan: 76 to 95 MHz, 100 kHz steps", true},
    };
    for (const auto& c : cases) {
        const std::vector<RegionOffer> offers = regionOffers(c.device);
        // Regions out of reach stay in the list, marked as not receivable, so its length does not
        // depend on the device.
        ASSERT_EQ(offers.size(), 5u);
        // Found by region, so the test does not depend on the order of the list.
        const auto offer = std::find_if(offers.begin(), offers.end(),
                                        [&](const RegionOffer& o) { return o.region == c.region; });
        ASSERT_NE(offer, offers.end());
        EXPECT_EQ(offer->text, c.text);
        EXPECT_EQ(offer->receivable, c.receivable) << c.text;
    }
    EXPECT_EQ(deviceBandsText(vivid), "0.52 to 1.71 MHz not FM, 64 to 108 MHz FM");
    // With no band list the device's range is written without the word FM, as nothing tells what
    // it is.
    EXPECT_EQ(deviceBandsText(usb), "87.5 to 108 MHz");
}

}  // namespace
}  // namespace kelvari
