/*
 * Integer rules for the dial and the volume slider; the divisions drop the fraction, so dial
 * position 20499 still reads 99 percent.
 */
#include "core/tuning.h"

#include "drivers/card_family.h"

namespace kelvari {

int snapDialPosition(int position) {
    // 12349 goes to 12300, 12399 to 12350.
    return (position / 100) * 100 + (position % 100 >= 50 ? 50 : 0);
}

int dialPercent(int position) { return position * 100 / kDialMax; }

int volumePercent(int position) { return position * 100 / kVolumePositions; }

std::optional<uint8_t> volumeLevelFor(int32_t card, int32_t position) {
    const CardFamily* family = cardFamily(card);
    return family ? family->volumeLevel(position) : volumeLevelIsPosition(position);
}

}  // namespace kelvari
