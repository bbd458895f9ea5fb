/*
 * Converts between frequencies and dial positions 1 kHz apart, for two kinds of scale. With fixed_
 * set, the conversions go to the shared fixed-band functions; otherwise they are worked out from
 * lowHz_, maximum_ and stepKhz_, which the constructor derives from the band.
 */
#include "core/dial_scale.h"

#include <algorithm>

#include "core/player_control.h"
#include "core/tuning.h"
#include "stations/station_table.h"

namespace kelvari {

DialScale::DialScale(const FmBand& band)
    : fixed_(false),
      lowHz_(band.lowHz),
      maximum_(int((band.highHz - band.lowHz) / 1000u)),
      stepKhz_(int((band.dialStepHz ? band.dialStepHz : band.stepHz) / 1000u)) {
    // snap, percent's callers and sameStation count in whole steps, and a step under 1 kHz would
    // make them divide by zero.
    if (stepKhz_ <= 0) stepKhz_ = 1;
}

int DialScale::positionFor(uint32_t hz) const {
    if (fixed_) return dialPositionFor(hz);
    // Subtracted as signed 64-bit, so a frequency below the band turns negative and clamps to 0
    // instead of wrapping to the top.
    const int64_t position = (int64_t(hz) - int64_t(lowHz_)) / 1000;
    return int(std::clamp<int64_t>(position, 0, maximum_));
}

uint32_t DialScale::frequencyFor(int position) const {
    if (fixed_) return frequencyForDialPosition(position);
    return lowHz_ + uint32_t(std::clamp(position, 0, maximum_)) * 1000u;
}

int DialScale::snap(int position) const {
    if (fixed_) return snapDialPosition(position);
    position = std::clamp(position, 0, maximum_);
    // Adding half a step before the division rounds to the nearest: with 100 kHz steps, 149 goes
    // to 100 and 150 to 200.
    const int nearest = (position + stepKhz_ / 2) / stepKhz_ * stepKhz_;
    // The top may lie between two steps: the last whole one.
    return nearest > maximum_ ? maximum_ / stepKhz_ * stepKhz_ : nearest;
}

int DialScale::percent(int position) const {
    if (fixed_) return dialPercent(position);
    return maximum_ > 0 ? position * 100 / maximum_ : 0;
}

bool DialScale::covers(uint32_t hz) const {
    return hz >= frequencyFor(0) && hz <= frequencyFor(maximum_);
}

std::string DialScale::bandText() const {
    return megahertzText(frequencyFor(0)) + " to " + megahertzText(frequencyFor(maximum_)) + " MHz";
}

bool DialScale::sameStation(uint32_t stored, uint32_t tuned) const {
    if (fixed_) return snapDialPosition(dialPositionFor(stored)) == dialPositionFor(tuned);
    // Works from the frequencies and not from positionFor, whose clamping would put all stations
    // beyond one end on the same step.
    const int64_t stepHz = int64_t(stepKhz_) * 1000;
    const auto step = [&](uint32_t hz) {
        const int64_t above = int64_t(hz) - int64_t(lowHz_);
        // Rounded to the nearest step on either side of the bottom.
        return (above >= 0 ? above + stepHz / 2 : above - stepHz / 2) / stepHz;
    };
    return step(stored) == step(tuned);
}

std::string DialScale::namePrefix(uint32_t hz) const {
    if (fixed_) return StationTable::frequencyPrefix(hz);
    std::string number = frequencyTitle(hz);
    number.resize(number.size() - 4);  // " MHz"
    // As wide as the fixed band's: two spaces below 100 MHz, three after a tenth.
    const size_t decimals = number.size() - number.find('.') - 1;
    // 65.85 gets two spaces before and two after, 101.7 none before and three after.
    std::string prefix = hz < 100000000u ? "  " : "";
    return prefix + number + std::string(4 - std::min<size_t>(decimals, 3), ' ');
}

}  // namespace kelvari
