// The Zoltrix tuner. Outside a transfer a byte 0x00 to 0x0F is the absolute volume level, except
// that 0x00, 0x00, 0x03 written back to back (no other access between) is the mute. A transfer
// opens with 0x40, 0xC0; then bit 7 is the clock and bit 6 the complement of the data bit, taken
// on each rising clock, most significant first; after 45 bits the closing 0x80, 0xC0, 0x40
// latches the word. Both signal samples read 0xDF while a station is received.
#include "platform/simulated_card/card_decoder.h"

namespace kelvari {
namespace {

constexpr uint64_t kFixedBits = 0xC480402C10080000ull;
constexpr uint64_t kCountBits = (0xFFull << 47) | (0xFFull << 38);

class ZoltrixDecoder : public CardDecoder {
  public:
    void write(uint16_t offset, uint8_t value) override {
        if (offset != 0) return;
        take(value);
        last_ = value;
    }

    uint8_t read(uint16_t offset, const Band& band) override {
        zerosInRow_ = 0;
        if (offset != 0) return 0xFF;
        return frequency_ && band.stationAt(frequency_) ? 0xDF : 0xCF;
    }

    void pause(int32_t) override { zerosInRow_ = 0; }

    SimulatedCardState state() const override { return {frequency_, true, volume_, muted_}; }

  private:
    enum class Phase { Idle, Opening, Receiving, Closing };

    void take(uint8_t value) {
        switch (phase_) {
            case Phase::Idle:
                if (value == 0x40) {
                    zerosInRow_ = 0;
                    phase_ = Phase::Opening;
                } else if (value <= 0x0F) {
                    level(value);
                } else {
                    zerosInRow_ = 0;
                }
                return;
            case Phase::Opening:
                if (value == 0xC0) {
                    phase_ = Phase::Receiving;
                    bits_ = 0;
                    word_ = 0;
                    return;
                }
                break;
            case Phase::Receiving:
                if ((value & 0x3F) == 0) {
                    if ((value & 0x80) && !(last_ & 0x80)) {
                        word_ = (word_ << 1) | ((value & 0x40) ? 0u : 1u);
                        if (++bits_ == 45) {
                            phase_ = Phase::Closing;
                            closing_ = 0;
                        }
                    }
                    return;
                }
                break;
            case Phase::Closing: {
                static constexpr uint8_t kClose[3] = {0x80, 0xC0, 0x40};
                if (value == kClose[closing_]) {
                    if (++closing_ == 3) {
                        latch(word_ << 19);
                        phase_ = Phase::Idle;
                    }
                    return;
                }
                break;
            }
        }
        // Anything else breaks the transfer off; the byte counts as it would at rest.
        phase_ = Phase::Idle;
        take(value);
    }

    void level(uint8_t value) {
        if (value == 0x00) {
            if (zerosInRow_ == 0) volumeBeforeZeros_ = volume_;
            ++zerosInRow_;
            volume_ = 0;
            muted_ = false;
        } else if (value == 0x03 && zerosInRow_ >= 2) {
            zerosInRow_ = 0;
            volume_ = volumeBeforeZeros_;
            muted_ = true;
        } else {
            zerosInRow_ = 0;
            volume_ = value;
            muted_ = false;
        }
    }

    void latch(uint64_t w) {
        if ((w & ~kCountBits) != kFixedBits) return;
        // The count is the frequency plus 10.65 MHz in 5 kHz steps.
        const uint32_t f = uint32_t((w >> 47) & 0xFFu) | uint32_t(((w >> 38) & 0xFFu) << 8);
        if (f * 5000u < 10650000u) return;
        frequency_ = f * 5000u - 10650000u;
    }

    Phase phase_ = Phase::Idle;
    uint8_t last_ = 0;
    int bits_ = 0;
    int closing_ = 0;
    uint64_t word_ = 0;
    uint32_t frequency_ = 0;
    int volume_ = 0;
    int volumeBeforeZeros_ = 0;
    int zerosInRow_ = 0;
    bool muted_ = true;
};

}  // namespace

std::unique_ptr<CardDecoder> makeZoltrixDecoder() { return std::make_unique<ZoltrixDecoder>(); }

}  // namespace kelvari
