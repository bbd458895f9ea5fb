#pragma once
// The FM bands of the world's regions, and the one a radio device can receive of them: its dial,
// the grid a scan steps on and the de-emphasis. The ISA families keep their fixed band.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/radio_device/radio_device.h"

namespace kelvari {

enum class Region { Europe, Americas, Japan, Oirt, Wide };

// The bottom of the lowest region's band (OIRT): the lowest frequency a dial covers.
inline constexpr uint32_t kLowestBandHz = 65800000;

struct FmBand {
    uint32_t lowHz = 0;
    uint32_t highHz = 0;
    uint32_t stepHz = 100000;  // the grid, from lowHz up
    int deemphasisUs = 50;
    // The dial's steps where the region has stations between the grid's (0: the grid's).
    uint32_t dialStepHz = 0;
};

FmBand regionBand(Region region);
// "europe", "americas", "japan", "oirt", "wide".
std::string regionKey(Region region);
std::optional<Region> regionFromKey(const std::string& key);
// "europe, americas, japan, oirt or wide".
std::string regionChoices();

// The region's band cut to what the device receives (its FM band where it lists bands), or
// the reason there is none.
struct BandChoice {
    std::optional<FmBand> band;
    std::string error;
};
BandChoice bandForDevice(Region region, const RadioDeviceInfo& device);

// "87.5", "76", "65.85": megahertz to the 10 kHz, without trailing zeros.
std::string megahertzText(uint32_t hz);

// The grid step nearest hz, inside the band.
uint32_t snapToGrid(uint32_t hz, const FmBand& band);
// "98.0 MHz", "87.95 MHz": as many decimals as the band's steps need.
std::string bandFrequencyText(uint32_t hz, const FmBand& band);

// What the region choice offers for a region on a device (none: one not open now, which gets
// the whole band): "Japan: 76 to 91 MHz, 100 kHz steps", or why the device cannot receive it.
struct RegionOffer {
    Region region;
    std::string text;
    bool receivable = true;
};
std::vector<RegionOffer> regionOffers(const std::optional<RadioDeviceInfo>& device);
// The bands the device lists (its tuner's range where it lists none): "64 to 108 MHz FM,
// 0.52 to 1.71 MHz not FM".
std::string deviceBandsText(const RadioDeviceInfo& device);

}  // namespace kelvari
