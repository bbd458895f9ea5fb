// The RadioTrack II tuner: while 0x01 is held, each rising clock (0x02) shifts in the data bit
// (0x04), most significant first; the first byte without 0x01 latches a complete 25-bit frame
// whose upper ten bits are 0. 0x08 is the audio switch (0x01 alone mutes), the volume pulses
// are the RadioTrack's. A read answers 0xFA when no station is received.
#include "platform/simulated_card/aimslab_pulse_volume.h"
#include "platform/simulated_card/card_decoder.h"

namespace kelvari {
namespace {

class RadioTrack2Decoder : public CardDecoder {
  public:
    void write(uint16_t offset, uint8_t value) override {
        if (offset != 0) return;
        if (value & 0x01) {
            if ((value & 0x02) && !(last_ & 0x02) && bits_ <= 25) {  // a 26th bit spoils it
                word_ = (word_ << 1) | ((value & 0x04) ? 1u : 0u);
                ++bits_;
            }
        } else {
            if (bits_ == 25) latch();
            bits_ = 0;
            word_ = 0;
            volume_.onWrite(value, last_);
        }
        audioOn_ = (value & 0x08) != 0;
        last_ = value;
    }

    uint8_t read(uint16_t offset, const Band& band) override {
        if (offset != 0) return 0xFF;
        return frequency_ && band.stationAt(frequency_) ? 0xF8 : 0xFA;
    }

    SimulatedCardState state() const override {
        return {frequency_, true, volume_.level(), !audioOn_};
    }

  private:
    void latch() {
        // The count is the frequency plus 10.7 MHz in 12.5 kHz steps.
        if ((word_ >> 15) || word_ * 12500u < 10700000u) return;
        frequency_ = word_ * 12500u - 10700000u;
    }

    uint8_t last_ = 0;
    int bits_ = 0;
    uint32_t word_ = 0;
    uint32_t frequency_ = 0;
    AimslabPulseVolume volume_;
    bool audioOn_ = false;
};

}  // namespace

std::unique_ptr<CardDecoder> makeRadioTrack2Decoder() {
    return std::make_unique<RadioTrack2Decoder>();
}

}  // namespace kelvari
