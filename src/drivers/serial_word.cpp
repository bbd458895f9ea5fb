/*
 * Clocks a word out through the base port, one bit per round of the loop.
 */
#include "drivers/serial_word.h"

namespace kelvari {

void sendSerialWord(CardContext& c, const SerialPins& pins, const SerialFraming& framing,
                    uint32_t word) {
    for (int i = 0; i < kSerialWordBits; ++i) {
        const uint8_t low =
            uint8_t(framing.rest | pins.enable | (((word >> i) & 1u) ? pins.data : 0));
        // The data pin is set while the clock is low and stays unchanged as it rises.
        for (int n = 0; n < framing.writesPerHalf; ++n) c.write(low);
        for (int n = 0; n < framing.writesPerHalf; ++n) c.write(uint8_t(low | pins.clock));
        if (framing.pauseAfterBit) c.pause(framing.pauseAfterBit);
    }
}

}  // namespace kelvari
