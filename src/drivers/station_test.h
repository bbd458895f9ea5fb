#pragma once
// What counts as a station on a radio device. Drivers report the signal in different ways: only
// tuned or not (0 or full scale), a field strength scaled onto 0 to 65535, full scale only while
// the station is in stereo, or a signal together with an AFC offset. The test learns which from
// the readings themselves while it scans, never from the driver's name.
#include <cstdint>
#include <string>

#include "platform/radio_device/radio_device.h"

namespace kelvari {

enum class SignalShape {
    Unknown,     // nothing but silence seen yet
    TwoValued,   // 0 or full scale
    StereoOnly,  // full scale exactly while stereo: a mono station cannot be told from noise
    Scaled,      // values between: a field strength
    Afc          // a field strength with the tuner's offset from the station
};

class StationTest {
  public:
    // Percent of full scale a scaled signal must reach: higher finds fewer, stronger stations.
    static constexpr int kMinSensitivity = 5;
    static constexpr int kMaxSensitivity = 95;
    // A little under the 31 dBuV (of 75) that USB tuner chips seek down to on their own.
    static constexpr int kDefaultSensitivity = 40;
    // A tuner whose AFC says it stands further off than this is beside a station, not on it.
    static constexpr int32_t kAfcLimitHz = 25000;

    // Clamped to kMinSensitivity..kMaxSensitivity.
    void setSensitivity(int percent);
    int sensitivity() const { return sensitivity_; }
    // Learns the shape from a reading and says whether it is a station.
    bool station(const TunerReading& reading);
    // Whether it is a station by what is known so far, learning nothing.
    bool wouldBeStation(const TunerReading& reading) const;
    SignalShape shape() const;
    // Another device: what was learnt no longer holds.
    void reset();

  private:
    void learn(const TunerReading& reading);

    int sensitivity_ = kDefaultSensitivity;
    bool sawBetween_ = false;     // a value strictly between 0 and full scale
    bool sawFullMono_ = false;    // full scale without stereo
    bool sawFullStereo_ = false;  // full scale with stereo
    bool sawAfc_ = false;         // an AFC offset other than 0
};

// "two-valued", "stereo only", "scaled signal", "signal and AFC", "not known yet".
std::string signalShapeName(SignalShape shape);

}  // namespace kelvari
