#pragma once
// The volume control the two AIMSLab cards share: the level moves only by pulses on the base
// port, so a new level is reached from the bottom.
#include "drivers/card_driver.h"

namespace kelvari::aimslab {

void VolumeStepDown(CardContext& c);
void VolumeStepUp(CardContext& c);
// A level above 15 touches no port and keeps CardVolume.
void SetVolume(CardContext& c, uint8_t level);

}  // namespace kelvari::aimslab
