// The Aztech tuner: bits clocked in on the rising clock (0x40) while 0x02 is held; the first
// byte without 0x02 latches the word. Outside a transfer the byte's 0x01 and 0x04 are the volume.
#include "platform/simulated_card/card_decoder.h"

namespace kelvari {
namespace {

class AztechDecoder : public CardDecoder {
  public:
    void write(uint16_t offset, uint8_t value) override {
        if (offset != 0) return;
        if (value & 0x02) {
            if ((value & 0x40) && !(last_ & 0x40) && bits_ < 24) {
                if (value & 0x80) word_ |= 1u << bits_;
                ++bits_;
            }
        } else {
            if (bits_ == 24 && (word_ >> 23) == 1) latch();
            bits_ = 0;
            word_ = 0;
            level_ = value & 0x05;
        }
        last_ = value;
    }

    uint8_t read(uint16_t offset, const Band& band) override {
        if (offset != 0) return 0xFF;
        uint8_t value = 0xFF;
        if (const SimulatedStation* s = frequency_ ? band.stationAt(frequency_) : nullptr) {
            value &= uint8_t(~0x02);
            if (s->stereo && stereoWanted_) value &= uint8_t(~0x01);
        }
        return value;
    }

    SimulatedCardState state() const override {
        return {frequency_, stereoWanted_, level_, level_ == 0};
    }

  private:
    void latch() {
        frequency_ = (word_ & 0x3FFFu) * 100000u - 10700000u;
        stereoWanted_ = ((word_ >> 16) & 1u) == 0;
    }

    uint8_t last_ = 0;
    int bits_ = 0;
    uint32_t word_ = 0;
    uint32_t frequency_ = 0;
    bool stereoWanted_ = true;
    int level_ = 0;
};

}  // namespace

std::unique_ptr<CardDecoder> makeAztechDecoder() { return std::make_unique<AztechDecoder>(); }

}  // namespace kelvari
