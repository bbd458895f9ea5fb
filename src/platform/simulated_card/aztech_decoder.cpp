// The Aztech tuner: the serial word of card_pins.h on 0x02 (enable), 0x40 (clock) and 0x80
// (data); a complete word ending in its closing 1 is latched. Outside a transfer the byte's 0x01
// and 0x04 are the volume.
#include "platform/card/card_pins.h"
#include "platform/simulated_card/card_decoder.h"
#include "platform/simulated_card/serial_word_receiver.h"

namespace kelvari {
namespace {

class AztechDecoder : public CardDecoder {
  public:
    void write(uint16_t offset, uint8_t value) override {
        if (offset != 0) return;
        if (const auto word = serial_.onWrite(value, last_)) latch(*word);
        if (!serial_.inTransfer(value)) level_ = value & aztech::kVolumeBits;
        last_ = value;
    }

    uint8_t read(uint16_t offset, const Band& band) override {
        if (offset != 0) return 0xFF;
        uint8_t value = 0xFF;
        if (const SimulatedStation* s = frequency_ ? band.stationAt(frequency_) : nullptr) {
            value &= uint8_t(~aztech::kNoSignalBit);
            if (s->stereo && stereoWanted_) value &= uint8_t(~aztech::kMonoBit);
        }
        return value;
    }

    SimulatedCardState state() const override {
        return {frequency_, stereoWanted_, level_, level_ == 0};
    }

  private:
    void latch(uint32_t word) {
        using namespace aztech;
        if ((word >> kEndWordBit) != 1) return;
        frequency_ = (word & kCountMask) * 100000u - 10700000u;
        stereoWanted_ = ((word >> kMonoWordBit) & 1u) == 0;
    }

    uint8_t last_ = 0;
    SerialWordReceiver serial_{aztech::kSerial};
    uint32_t frequency_ = 0;
    bool stereoWanted_ = true;
    int level_ = 0;
};

}  // namespace

std::unique_ptr<CardDecoder> makeAztechDecoder() { return std::make_unique<AztechDecoder>(); }

}  // namespace kelvari
