/*
 * Gives each region its FM band and fits that band to what a radio device can tune. bandForDevice
 * starts from regionBand's fixed values, trims both ends to the device and returns the band or a
 * text saying why there is none. regionOffers runs this for every region to build the lines of a
 * choice. No state is kept, and frequencies stay whole hertz until they are printed.
 */
#include "core/band.h"

#include <algorithm>
#include <cstdio>

namespace kelvari {

// Values stand in the order of FmBand's fields, the dial's step last where given. Europe leaves
// the switch for the final return, so a value outside the enum gets Europe's band too.
FmBand regionBand(Region region) {
    switch (region) {
        case Region::Americas:
            return {87900000, 107900000, 200000, 75};
        case Region::Japan:
            return {76000000, 95000000, 100000, 50};
        case Region::Oirt:
            return {kLowestBandHz, 74000000, 50000, 50};
        case Region::Wide:
            return {76000000, 108000000, 100000, 50, 50000};
        case Region::Europe:
            break;
    }
    return {87500000, 108000000, 100000, 50, 50000};
}

namespace {
// regionFromKey and regionOffers see just the regions listed here, so a new one must be added; the
// order is that of the offers.
constexpr Region kRegions[] = {Region::Europe, Region::Americas, Region::Japan, Region::Oirt,
                               Region::Wide};

}  // namespace

// Prints two decimals, then strips from the end: 76000000 gives "76.00", "76." and "76". The point
// stops the stripping, so 100 MHz keeps its own zeros.
std::string megahertzText(uint32_t hz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", hz / 1e6);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string regionKey(Region region) {
    switch (region) {
        case Region::Americas:
            return "americas";
        case Region::Japan:
            return "japan";
        case Region::Oirt:
            return "oirt";
        case Region::Wide:
            return "wide";
        case Region::Europe:
            break;
    }
    return "europe";
}

std::optional<Region> regionFromKey(const std::string& key) {
    for (Region r : kRegions)
        if (regionKey(r) == key) return r;
    return std::nullopt;
}

std::string regionChoices() { return "europe, americas, japan, oirt or wide"; }

BandChoice bandForDevice(Region region, const RadioDeviceInfo& device) {
    if (device.highHz <= device.lowHz)
        return {std::nullopt, "the device reports a frequency range of zero width (" +
                                  megahertzText(device.lowHz) + " to " +
                                  megahertzText(device.highHz) + " MHz)"};
    FmBand band = regionBand(region);
    // The device's whole range stands in when no FM band it lists overlaps the region's.
    uint32_t low = device.lowHz, high = device.highHz;
    // Of the bands listed, the FM one that covers most of the region's.
    uint64_t bestOverlap = 0;
    for (const RadioBand& b : device.bands) {
        if (!b.fm) continue;
        const uint32_t l = std::max(b.lowHz, band.lowHz), h = std::min(b.highHz, band.highHz);
        // h > l comes first because the unsigned difference would wrap for bands that do not meet.
        // Of equal overlaps the first listed wins.
        if (h > l && h - l > bestOverlap) {
            bestOverlap = h - l;
            low = b.lowHz;
            high = b.highHz;
        }
    }
    // The uncut band bounds the climb below and goes into the error text. Americas on a device
    // starting at 88 MHz moves from 87.9 to 88.1, not to 88.
    const FmBand wanted = band;
    // The grid stays anchored at the region's bottom.
    while (band.lowHz < low && band.lowHz + band.stepHz <= wanted.highHz) band.lowHz += band.stepHz;
    band.highHz = std::min(band.highHz, high);
    if (band.lowHz < low || band.highHz <= band.lowHz)
        return {std::nullopt, "the device cannot receive the " + regionKey(region) + " band (" +
                                  megahertzText(wanted.lowHz) + " to " +
                                  megahertzText(wanted.highHz) + " MHz): it tunes " +
                                  megahertzText(low) + " to " + megahertzText(high) + " MHz"};
    // Rounds the top down to a grid step: Japan cut at 90.05 MHz ends 140 steps above 76, at 90
    // MHz.
    band.highHz = band.lowHz + (band.highHz - band.lowHz) / band.stepHz * band.stepHz;
    return {band, {}};
}

uint32_t snapToGrid(uint32_t hz, const FmBand& band) {
    if (hz <= band.lowHz) return band.lowHz;
    if (hz >= band.highHz) return band.highHz;
    // Half a step added before the division rounds to the nearest: in Europe's band 98.04 MHz
    // gives 98 and 98.05 gives 98.1. The returns above keep the subtraction from wrapping.
    const uint32_t steps = (hz - band.lowHz + band.stepHz / 2) / band.stepHz;
    return std::min(band.highHz, band.lowHz + steps * band.stepHz);
}

std::string bandFrequencyText(uint32_t hz, const FmBand& band) {
    const int decimals = band.stepHz % 100000 == 0 ? 1 : band.stepHz % 10000 == 0 ? 2 : 3;
    char text[32];
    std::snprintf(text, sizeof text, "%.*f MHz", decimals, hz / 1e6);
    return text;
}

namespace {
std::string regionName(Region region) {
    switch (region) {
        case Region::Americas:
            return "Americas";
        case Region::Japan:
            return "Japan";
        case Region::Oirt:
            return "OIRT";
        case Region::Wide:
            return "Wide";
        case Region::Europe:
            break;
    }
    return "Europe";
}

std::string bandText(const FmBand& band) {
    const uint32_t step = band.dialStepHz ? band.dialStepHz : band.stepHz;
    return megahertzText(band.lowHz) + " to " + megahertzText(band.highHz) + " MHz, " +
           std::to_string(step / 1000) + " kHz steps";
}
}  // namespace

std::vector<RegionOffer> regionOffers(const std::optional<RadioDeviceInfo>& device) {
    std::vector<RegionOffer> offers;
    for (Region r : kRegions) {
        RegionOffer offer{r, regionName(r) + ": "};
        if (!device) {
            offer.text += bandText(regionBand(r));
        } else if (const BandChoice choice = bandForDevice(r, *device); choice.band) {
            offer.text += bandText(*choice.band);
        } else {
            offer.text += "not received";
            // A region out of reach stays in the list, so the offers keep kRegions' order and
            // number.
            offer.receivable = false;
        }
        offers.push_back(std::move(offer));
    }
    return offers;
}

std::string deviceBandsText(const RadioDeviceInfo& device) {
    if (device.bands.empty())
        return megahertzText(device.lowHz) + " to " + megahertzText(device.highHz) + " MHz";
    std::string text;
    for (const RadioBand& b : device.bands)
        text += (text.empty() ? "" : ", ") + megahertzText(b.lowHz) + " to " +
                megahertzText(b.highHz) + " MHz" + (b.fm ? " FM" : " not FM");
    return text;
}

}  // namespace kelvari
