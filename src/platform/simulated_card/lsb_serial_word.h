#pragma once
// The 24-bit serial transfer the RadioTrack and RadioReveal tuners share: while 0x01 is held,
// each rising clock (0x02) shifts in the data bit (0x04), bit 0 first; the first byte without
// 0x01 ends the transfer. A transfer of any other length than 24 bits is no word.
#include <cstdint>
#include <optional>

namespace kelvari {

class LsbSerialWord {
  public:
    // Every byte written, with the byte before it. Gives the word when this byte ends a
    // transfer of exactly 24 bits.
    std::optional<uint32_t> onWrite(uint8_t value, uint8_t last) {
        if (value & 0x01) {
            if ((value & 0x02) && !(last & 0x02) && bits_ <= 24) {
                if (bits_ < 24 && (value & 0x04)) word_ |= 1u << bits_;
                ++bits_;  // a 25th bit spoils the word
            }
            return std::nullopt;
        }
        const std::optional<uint32_t> complete =
            bits_ == 24 ? std::optional<uint32_t>(word_) : std::nullopt;
        bits_ = 0;
        word_ = 0;
        return complete;
    }

  private:
    int bits_ = 0;
    uint32_t word_ = 0;
};

}  // namespace kelvari
