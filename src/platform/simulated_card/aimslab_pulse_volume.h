#pragma once
// The two AIMSLab tuners' volume: outside a transfer (0x01 clear, audio bit 0x08 set), 0x80 or
// 0x40 dropping alone is one pulse down or up; the level stays within 0 to 15.
#include <algorithm>
#include <cstdint>

namespace kelvari {

class AimslabPulseVolume {
  public:
    // Every byte written outside a word transfer, with the byte before it.
    void onWrite(uint8_t value, uint8_t last) {
        const int pulse = pulseOf(value);
        if (pulse != 0 && pulse != pulseOf(last)) level_ = std::clamp(level_ + pulse, 0, 15);
    }
    int level() const { return level_; }

  private:
    static int pulseOf(uint8_t value) {
        if (!(value & 0x08) || (value & 0x01)) return 0;
        if ((value & 0xC0) == 0x40) return -1;
        if ((value & 0xC0) == 0x80) return 1;
        return 0;
    }
    int level_ = 0;
};

}  // namespace kelvari
