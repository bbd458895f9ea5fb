#pragma once
// The one process-wide tuner state. The fields the sampling thread reads or adds to are atomic.
#include <atomic>
#include <cstdint>

#include "drivers/card_state.h"
#include "platform/card/card_facts.h"

namespace kelvari {

// Card, Port, CardVolume and StereoWanted come from CardState, the part the drivers see.
struct RadioState : CardState {
    uint32_t Frequency = 0;
    int32_t VolumePosition = 0;
    int32_t CurrentStation = 0;
    int32_t TuneOnStartup = 0;
    int32_t MuteOnExit = 0;
    int32_t AnimTray = 0;
    int32_t FreqInNames = 0;
    int32_t ScanStep = 100000;
    std::atomic<int32_t> ScanMisses{0};
    std::atomic<int32_t> ScanStop{0};
    int32_t AnimCounter = 0;
    // The sampling thread lives with the scan (core/scan.h), which owns the thread object.
};

}  // namespace kelvari
