#include "drivers/aimslab_volume.h"

namespace kelvari::aimslab {

void VolumeStepDown(CardContext& c) {
    c.write(0x48);
    c.pause(10000);
    c.write(0xC8);
}

void VolumeStepUp(CardContext& c) {
    c.write(0x88);
    c.pause(10000);
    c.write(0xC8);
}

void SetVolume(CardContext& c, uint8_t level) {
    if (level > 15) return;
    // One more than the 15 steps of the range reaches the bottom from anywhere.
    for (int i = 0; i < 16; ++i) {
        VolumeStepDown(c);
        c.pause(100000);
    }
    for (int i = 0; i < level; ++i) {
        VolumeStepUp(c);
        c.pause(100000);
    }
    c.state.CardVolume.store(level);
}

}  // namespace kelvari::aimslab
