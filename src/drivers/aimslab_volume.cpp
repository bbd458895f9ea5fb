#include "drivers/aimslab_volume.h"

namespace kelvari::aimslab {

void VolumeStepDown(CardContext& c, uint8_t rest) {
    c.write(uint8_t(rest & ~0x80));
    c.pause(10000);
    c.write(rest);
}

void VolumeStepUp(CardContext& c, uint8_t rest) {
    c.write(uint8_t(rest & ~0x40));
    c.pause(10000);
    c.write(rest);
}

void SetVolume(CardContext& c, uint8_t level, uint8_t rest) {
    if (level > 15) return;
    // One more than the 15 steps of the range reaches the bottom from anywhere.
    for (int i = 0; i < 16; ++i) {
        VolumeStepDown(c, rest);
        c.pause(100000);
    }
    for (int i = 0; i < level; ++i) {
        VolumeStepUp(c, rest);
        c.pause(100000);
    }
    c.state.CardVolume.store(level);
}

}  // namespace kelvari::aimslab
