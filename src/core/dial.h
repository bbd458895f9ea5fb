#pragma once
// The frequency dial: position p (0 to 20500) stands for 87500000 + 1000 * p Hz.
#include <algorithm>
#include <cstdint>

namespace kelvari {

inline constexpr int kDialMin = 0;
inline constexpr int kDialMax = 20500;

// Where the dial goes for a frequency. Divide unsigned, subtract signed, then clamp: done in
// uint32_t, 0 Hz would land at the top of the band.
constexpr int dialPositionFor(uint32_t frequency) {
    const int64_t position = int64_t(frequency / 1000u) - 87500;
    return int(std::clamp<int64_t>(position, kDialMin, kDialMax));
}

}  // namespace kelvari
