#pragma once
// The volume control the two AIMSLab cards share: the level moves only by pulses on the base
// port, so a new level is reached from the bottom. A pulse drops 0x80 (down) or 0x40 (up) from
// the family's resting byte, then writes that byte again.
#include "drivers/card_driver.h"

namespace kelvari::aimslab {

void VolumeStepDown(CardContext& c, uint8_t rest);
void VolumeStepUp(CardContext& c, uint8_t rest);
// A level above 15 touches no port and keeps CardVolume.
void SetVolume(CardContext& c, uint8_t level, uint8_t rest);

}  // namespace kelvari::aimslab
