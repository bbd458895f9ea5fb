// The RadioTrack tuner: the serial word of card_pins.h on 0x01 (enable), 0x02 (clock) and 0x04
// (data); a complete word is latched. Outside a transfer 0x08 is the audio switch, and 0x80 or 0x40
// dropping alone is one volume pulse down or up. A read while 0xF8 is on the port is the signal
// sample: 0xFF means no station.
#include "platform/simulated_card/aimslab_pulse_volume.h"
#include "platform/simulated_card/card_decoder.h"
#include "platform/simulated_card/serial_word_receiver.h"

namespace kelvari {
namespace {

class RadioTrackDecoder : public CardDecoder {
  public:
    void write(uint16_t offset, uint8_t value) override {
        if (offset != 0) return;
        if (const auto word = serial_.onWrite(value, last_)) latch(*word);
        if (!serial_.inTransfer(value)) {
            volume_.onWrite(value, last_);
        }
        audioOn_ = (value & 0x08) != 0;
        last_ = value;
    }

    uint8_t read(uint16_t offset, const Band& band) override {
        if (offset != 0 || last_ != 0xF8) return 0xFF;
        return frequency_ && band.stationAt(frequency_) ? 0xFD : 0xFF;
    }

    SimulatedCardState state() const override {
        return {frequency_, true, volume_.level(), !audioOn_};
    }

  private:
    void latch(uint32_t word) {
        // Bits 21 and 23 set, 14 to 20 and 22 clear; the low 14 bits count 25 kHz above -10.7 MHz.
        using namespace radiotrack;
        const uint32_t count = word & kCountMask;
        if ((word & ~kCountMask) != kMarkerBits || count * 25000u < 10700000u) return;
        frequency_ = count * 25000u - 10700000u;
    }

    uint8_t last_ = 0;
    SerialWordReceiver serial_{radiotrack::kSerial};
    uint32_t frequency_ = 0;
    AimslabPulseVolume volume_;
    bool audioOn_ = false;
};

}  // namespace

std::unique_ptr<CardDecoder> makeRadioTrackDecoder() {
    return std::make_unique<RadioTrackDecoder>();
}

}  // namespace kelvari
