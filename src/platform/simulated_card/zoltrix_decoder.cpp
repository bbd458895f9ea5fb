// The Zoltrix tuner. Outside a transfer a byte 0x00 to 0x0F is a volume byte, taken when base + 2
// is read after it: the card then plays at that byte's level, byte + 1 in the program's levels
// (1 to 15; the byte 0 is the quietest sound). Two 0x00 written back to back and then a read of
// base + 3 is the mute; the level is kept. A transfer opens with 0x40, 0xC0; then bit 7 is the
// clock and bit 6 the complement of the data bit, taken on each rising clock, most significant
// first; after 45 bits the closing 0x80, 0xC0, 0x40 latches the word, whose count is the
// frequency plus 10.7 MHz in 5 kHz steps. Both signal samples read 0xDF while a station is
// received.
#include <optional>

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
        if (offset == 2 && pending_) {
            volume_ = *pending_ + 1;
            muted_ = false;
        } else if (offset == 3 && zerosInRow_ >= 2) {
            muted_ = true;
        }
        zerosInRow_ = 0;
        pending_.reset();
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
                    pending_.reset();
                    phase_ = Phase::Opening;
                } else if (value <= 0x0F) {
                    zerosInRow_ = value == 0 ? zerosInRow_ + 1 : 0;
                    pending_ = value;
                } else {
                    zerosInRow_ = 0;
                    pending_.reset();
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
                if (follows(last_, value)) {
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

    // Within the bits: 80 00 80 is a 1 and C0 40 C0 a 0, so 0x00 only ever stands between two
    // 0x80 and 0x40 between two 0xC0. Anything else (a level byte 0x00 after the closing 0x40)
    // ends the transfer.
    static bool follows(uint8_t last, uint8_t value) {
        switch (last) {
            case 0x80:
                return value == 0x00 || value == 0x80 || value == 0xC0;
            case 0xC0:
                return value == 0x40 || value == 0x80 || value == 0xC0;
            case 0x00:
                return value == 0x80;
            case 0x40:
                return value == 0xC0;
        }
        return false;
    }

    void latch(uint64_t w) {
        if ((w & ~kCountBits) != kFixedBits) return;
        const uint32_t f = uint32_t((w >> 47) & 0xFFu) | uint32_t(((w >> 38) & 0xFFu) << 8);
        if (f * 5000u < 10700000u) return;
        frequency_ = f * 5000u - 10700000u;
    }

    Phase phase_ = Phase::Idle;
    uint8_t last_ = 0;
    int bits_ = 0;
    int closing_ = 0;
    uint64_t word_ = 0;
    uint32_t frequency_ = 0;
    int volume_ = 0;
    std::optional<uint8_t> pending_;  // the volume byte written since the last read
    int zerosInRow_ = 0;
    bool muted_ = true;
};

}  // namespace

std::unique_ptr<CardDecoder> makeZoltrixDecoder() { return std::make_unique<ZoltrixDecoder>(); }

}  // namespace kelvari
