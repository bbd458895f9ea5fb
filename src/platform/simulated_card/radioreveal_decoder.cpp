// The RadioReveal tuner: the serial word of card_pins.h on 0x01 (enable), 0x02 (clock) and 0x04
// (data); a complete word is latched. 0x08 is the audio switch in every byte. At rest 0x80, 0x40
// and 0x10 are high; 0x80 dropping alone is one step down, 0x40 one step up, 0x80 with 0x10 the
// pulse to level 0. A read has 0x02 set while no station is received.
#include "platform/simulated_card/card_decoder.h"
#include "platform/simulated_card/serial_word_receiver.h"

namespace kelvari {
namespace {

class RadioRevealDecoder : public CardDecoder {
  public:
    void write(uint16_t offset, uint8_t value) override {
        if (offset != 0) return;
        if (const auto word = serial_.onWrite(value, last_)) latch(*word);
        if (!serial_.inTransfer(value)) {
            const Pulse pulse = pulseOf(value);
            if (pulse != pulseOf(last_)) {
                if (pulse == Pulse::ToZero) volume_ = 0;
                if (pulse == Pulse::Down && volume_ > 0) --volume_;
                if (pulse == Pulse::Up && volume_ < 15) ++volume_;
            }
        }
        audioOn_ = (value & radioreveal::kAudioBit) != 0;
        last_ = value;
    }

    uint8_t read(uint16_t offset, const Band& band) override {
        if (offset != 0) return 0xFF;
        return frequency_ && band.stationAt(frequency_) ? 0xFD : 0xFF;
    }

    SimulatedCardState state() const override { return {frequency_, true, volume_, !audioOn_}; }

  private:
    enum class Pulse { None, Down, Up, ToZero };

    static Pulse pulseOf(uint8_t value) {
        if (value & radioreveal::kSerial.enable) return Pulse::None;
        if (!(value & 0x80)) return (value & 0x10) ? Pulse::Down : Pulse::ToZero;
        if (!(value & 0x40)) return Pulse::Up;
        return Pulse::None;
    }

    void latch(uint32_t word) {
        // Bit 0 clear, bits 14 to 20 clear, then 1, 0, 1; bits 1 to 13 count 50 kHz above
        // -10.7 MHz.
        using namespace radioreveal;
        if ((word & ~(kCountMask << kCountShift)) != kMarkerBits) return;
        const uint32_t steps = (word >> kCountShift) & kCountMask;
        if (steps * 50000u < 10700000u) return;
        frequency_ = steps * 50000u - 10700000u;
    }

    uint8_t last_ = 0xD8;
    SerialWordReceiver serial_{radioreveal::kSerial};
    uint32_t frequency_ = 0;
    // Powers up at the level the program assumes before it first sets one.
    int volume_ = 1;
    bool audioOn_ = true;
};

}  // namespace

std::unique_ptr<CardDecoder> makeRadioRevealDecoder() {
    return std::make_unique<RadioRevealDecoder>();
}

}  // namespace kelvari
