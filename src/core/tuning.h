#pragma once
// The pure rules behind the frequency dial and the volume slider.
#include <algorithm>
#include <cstdint>
#include <optional>

namespace kelvari {

// The dial works in kilohertz above 87.5 MHz: position p stands for 87500000 + 1000 * p Hz.
inline constexpr int kDialMin = 0;
inline constexpr int kDialMax = 20500;
inline constexpr int kDialBaseKhz = 87500;
inline constexpr int kVolumePositions = 15;  // the volume slider's Max

constexpr uint32_t frequencyForDialPosition(int position) {
    return uint32_t(position + kDialBaseKhz) * 1000u;
}

// Where the dial goes for a frequency. Divide unsigned, subtract signed, then clamp: done in
// uint32_t, 0 Hz would land at the top of the band.
constexpr int dialPositionFor(uint32_t frequency) {
    const int64_t position = int64_t(frequency / 1000u) - kDialBaseKhz;
    return int(std::clamp<int64_t>(position, kDialMin, kDialMax));
}

// The dial's 50 kHz grid: down to a multiple of 100, plus 50 when the rest is 50 or more.
int snapDialPosition(int position);

// The dial's bar: where the dial stands in the band, in percent.
int dialPercent(int position);
// The volume bar: the volume in percent.
int volumePercent(int position);

// The card level for a volume slider position, by the family's volume rule (Aztech has four
// levels and none above 15, where CardVolume stays; the others take the position itself as an
// unsigned byte). A card number no family has takes the position too.
std::optional<uint8_t> volumeLevelFor(int32_t card, int32_t position);

}  // namespace kelvari
