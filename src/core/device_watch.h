#pragma once
// What changed on the radio device since the tray's last tick: the frequency (so it forgets the
// old station's RDS), its message or its RDS, and whether it came back after it had gone.
#include <cstdint>

#include "core/radio_device/radio_device_session.h"

namespace kelvari {

struct DeviceEvents {
    bool shownChanged = false;  // its message or its RDS: the hint and the players follow
    bool cameBack = false;      // it works again after a message
};

class DeviceWatch {
  public:
    // True once for each new frequency the card stands on.
    bool frequencyChanged(uint32_t frequency);
    // Its message and RDS against the last look.
    DeviceEvents changes(const RadioDeviceSession& devices);
    // The device was just chosen: its message is shown by whoever chose it, not as a change.
    void chosen(const RadioDeviceSession& devices) { errorSeen_ = devices.errorGeneration(); }

  private:
    uint32_t frequencySeen_ = 0;
    uint32_t errorSeen_ = 0;
    uint32_t rdsSeen_ = 0;
};

}  // namespace kelvari
