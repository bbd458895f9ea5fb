#pragma once
// The one sender of the 24-bit clocked serial word (platform/card_pins.h), which the Aztech,
// RadioTrack and RadioReveal drivers share. The families differ only in how they frame a bit.
#include <cstdint>

#include "drivers/card_driver.h"
#include "platform/card/card_pins.h"

namespace kelvari {

struct SerialFraming {
    uint8_t rest;           // the byte's other bits during the transfer
    int writesPerHalf;      // each half of a bit (clock low, then high) is written this often
    int32_t pauseAfterBit;  // 0: none
};

// Sends the word's low 24 bits, bit 0 first. Ends with the clock high and `enable` still held:
// the family's next byte ends the transfer.
void sendSerialWord(CardContext& c, const SerialPins& pins, const SerialFraming& framing,
                    uint32_t word);

}  // namespace kelvari
