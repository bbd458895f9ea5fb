#include "drivers/aimslab_volume.h"

namespace kelvari::aimslab {

void VolumeStepDown(CardContext& c) {
    c.io.WritePort(c.port(), 0x48);
    c.io.Pause(10000);
    c.io.WritePort(c.port(), 0xC8);
}

void VolumeStepUp(CardContext& c) {
    c.io.WritePort(c.port(), 0x88);
    c.io.Pause(10000);
    c.io.WritePort(c.port(), 0xC8);
}

void SetVolume(CardContext& c, uint8_t level) {
    if (level > 15) return;
    // One more than the 15 steps of the range reaches the bottom from anywhere.
    for (int i = 0; i < 16; ++i) {
        VolumeStepDown(c);
        c.io.Pause(100000);
    }
    for (int i = 0; i < level; ++i) {
        VolumeStepUp(c);
        c.io.Pause(100000);
    }
    c.state.CardVolume.store(level);
}

}  // namespace kelvari::aimslab
