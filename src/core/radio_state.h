#pragma once
// The one process-wide tuner state. The fields the sampling thread reads or adds to are atomic.
#include <atomic>
#include <cstdint>

namespace kelvari {

enum CardType : int32_t {
    Aztech = 0,
    RadioTrack = 1,
    RadioTrack2 = 2,
    Zoltrix = 3,
    RadioReveal = 4,
    // Reached through a device file, not ports; Linux only.
    LinuxRadioDevice = 5,
};
// The ISA families, 0 to 4.
inline constexpr int kCardTypeCount = 5;

inline constexpr uint16_t PortTable[6] = {0x20C, 0x20F, 0x30C, 0x30F, 0x350, 0x358};

struct RadioState {
    uint32_t Frequency = 0;
    std::atomic<int32_t> Card{0};
    std::atomic<uint16_t> Port{0x350};
    int32_t VolumePosition = 0;
    std::atomic<uint8_t> CardVolume{1};
    int32_t StereoWanted = 1;
    int32_t CurrentStation = 0;
    int32_t TuneOnStartup = 0;
    int32_t MuteOnExit = 0;
    int32_t AnimTray = 0;
    int32_t FreqInNames = 0;
    int32_t ScanStep = 100000;
    std::atomic<int32_t> ScanMisses{0};
    std::atomic<int32_t> ScanStop{0};
    int32_t AnimCounter = 0;
    // ScanThread lives with the scan (core/scan.h), which owns the thread object.
};

// Index of a port in PortTable, or -1.
int portTableIndex(uint16_t port);

}  // namespace kelvari
