#pragma once
// The receiving end of the 24-bit clocked serial word (platform/card_pins.h) that the Aztech,
// RadioTrack and RadioReveal tuners share.
#include <cstdint>
#include <optional>

#include "platform/card/card_pins.h"

namespace kelvari {

class SerialWordReceiver {
  public:
    explicit SerialWordReceiver(SerialPins pins) : pins_(pins) {}

    // Every byte written, with the byte before it. Gives the word when this byte ends a
    // transfer of exactly 24 bits.
    std::optional<uint32_t> onWrite(uint8_t value, uint8_t last) {
        if (value & pins_.enable) {
            if ((value & pins_.clock) && !(last & pins_.clock) && bits_ <= kSerialWordBits) {
                if (bits_ < kSerialWordBits && (value & pins_.data)) word_ |= 1u << bits_;
                ++bits_;  // one bit more spoils the word
            }
            return std::nullopt;
        }
        const std::optional<uint32_t> complete =
            bits_ == kSerialWordBits ? std::optional<uint32_t>(word_) : std::nullopt;
        bits_ = 0;
        word_ = 0;
        return complete;
    }

    // Within a transfer: `enable` is held.
    bool inTransfer(uint8_t value) const { return (value & pins_.enable) != 0; }

  private:
    SerialPins pins_;
    int bits_ = 0;
    uint32_t word_ = 0;
};

}  // namespace kelvari
