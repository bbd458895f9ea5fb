#include "core/tuning.h"

#include "core/radio_state.h"

namespace kelvari {

int snapDialPosition(int position) {
    return (position / 100) * 100 + (position % 100 >= 50 ? 50 : 0);
}

int dialPercent(int position) { return position * 100 / kDialMax; }

int volumePercent(int position) { return position * 100 / kVolumePositions; }

std::optional<uint8_t> volumeLevelFor(int32_t card, int32_t position) {
    if (card != Aztech) return uint8_t(position);
    if (position <= 3) return 0;
    if (position <= 7) return 1;
    if (position <= 11) return 4;
    if (position <= 15) return 5;
    return std::nullopt;
}

}  // namespace kelvari
