#pragma once
// The frequency dial's scale: where it starts, how far it goes and the steps it snaps to. The
// ISA families keep their fixed band, 87.5 to 108 MHz snapped down to 50 kHz; a radio device's
// dial covers the band of the region chosen, as far as the device receives it, and snaps to
// that band's steps.
#include <cstdint>
#include <string>

#include "core/band.h"

namespace kelvari {

class DialScale {
  public:
    // The ISA families' dial (the rules of core/tuning.h).
    DialScale() = default;
    // A radio device's dial over band, in its dial steps.
    explicit DialScale(const FmBand& band);

    bool fixedBand() const { return fixed_; }
    // Position p stands for lowHz() + 1000 p Hz, from 0 to maximum().
    uint32_t lowHz() const { return lowHz_; }
    int maximum() const { return maximum_; }
    int arrowStep() const { return stepKhz_; }
    int pageStep() const { return 2 * stepKhz_; }

    // Where the dial goes for a frequency, clamped to the scale.
    int positionFor(uint32_t hz) const;
    uint32_t frequencyFor(int position) const;
    // The step a dial move ends on: down to 50 kHz on the fixed band, the nearest step on a
    // device's.
    int snap(int position) const;
    // Where the dial stands in the band, in percent.
    int percent(int position) const;
    // Whether the dial reaches hz, and its band as said: "87.5 to 108 MHz".
    bool covers(uint32_t hz) const;
    std::string bandText() const;
    // Whether a station stored at `stored` is the one tuned at `tuned`: the same step of the
    // scale, also outside it.
    bool sameStation(uint32_t stored, uint32_t tuned) const;
    // The tray item's prefix before a station's name: "  91.2   " (the tenth cut) on the fixed
    // band; on a device's, the frequency as its steps need it, "  65.85  ", in as much room.
    std::string namePrefix(uint32_t hz) const;

    bool operator==(const DialScale& other) const {
        return fixed_ == other.fixed_ && lowHz_ == other.lowHz_ && maximum_ == other.maximum_ &&
               stepKhz_ == other.stepKhz_;
    }
    bool operator!=(const DialScale& other) const { return !(*this == other); }

  private:
    bool fixed_ = true;
    uint32_t lowHz_ = 87500000;
    int maximum_ = 20500;
    int stepKhz_ = 50;
};

}  // namespace kelvari
