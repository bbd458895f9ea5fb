#pragma once
// The stations the simulated cards receive.
#include <cstdint>
#include <vector>

namespace kelvari {

struct SimulatedStation {
    uint32_t frequency;  // Hz
    bool stereo;
};

class Band {
  public:
    Band();  // the built-in band
    explicit Band(std::vector<SimulatedStation> stations) : stations_(std::move(stations)) {}

    // A station within 50 kHz of the frequency, or null.
    const SimulatedStation* stationAt(uint32_t frequency) const;
    const std::vector<SimulatedStation>& stations() const { return stations_; }

  private:
    std::vector<SimulatedStation> stations_;
};

}  // namespace kelvari
