#include "drivers/station_test.h"

#include <algorithm>
#include <cstdlib>

namespace kelvari {

namespace {
constexpr uint32_t kFullScale = 65535;
}

void StationTest::setSensitivity(int percent) {
    sensitivity_ = std::clamp(percent, kMinSensitivity, kMaxSensitivity);
}

void StationTest::reset() { sawBetween_ = sawFullMono_ = sawFullStereo_ = sawAfc_ = false; }

void StationTest::learn(const TunerReading& reading) {
    if (reading.signal > 0 && reading.signal < kFullScale) sawBetween_ = true;
    if (reading.signal == kFullScale) (reading.stereo ? sawFullStereo_ : sawFullMono_) = true;
    if (reading.afcHz != 0) sawAfc_ = true;
}

SignalShape StationTest::shape() const {
    if (sawAfc_) return SignalShape::Afc;
    if (sawBetween_) return SignalShape::Scaled;
    if (sawFullMono_) return SignalShape::TwoValued;
    if (sawFullStereo_) return SignalShape::StereoOnly;
    return SignalShape::Unknown;
}

bool StationTest::wouldBeStation(const TunerReading& reading) const {
    // Full scale passes any threshold, so a two-valued tuner needs no rule of its own, nor a
    // stereo-only one, whose full scale is its pilot (its mono stations stay out of reach).
    const uint32_t threshold = uint32_t(uint64_t(kFullScale) * uint32_t(sensitivity_) / 100);
    if (reading.signal < threshold) return false;
    // Beside a station the signal may still be strong; the AFC says the tuner is off it.
    if (sawAfc_ && std::abs(int64_t(reading.afcHz)) > kAfcLimitHz) return false;
    return true;
}

bool StationTest::station(const TunerReading& reading) {
    learn(reading);
    return wouldBeStation(reading);
}

std::string signalShapeName(SignalShape shape) {
    switch (shape) {
        case SignalShape::TwoValued:
            return "two-valued";
        case SignalShape::StereoOnly:
            return "stereo only";
        case SignalShape::Scaled:
            return "scaled signal";
        case SignalShape::Afc:
            return "signal and AFC";
        case SignalShape::Unknown:
            break;
    }
    return "not known yet";
}

}  // namespace kelvari
