#pragma once
// The operations every card family provides. A driver is a set of plain functions over
// PortAccess and the radio state; none of them reports an error.
#include <atomic>
#include <cstdint>

#include "core/radio_state.h"
#include "drivers/port_access.h"

namespace kelvari {

class RadioDevice;

// What a driver may touch: the ports, the radio state, the one piece of driver-private state
// that exists (RadioReveal's mute flag), and the radio device when that family is chosen.
struct CardContext {
    PortAccess& io;
    RadioState& state;
    int32_t& RevealMuted;
    RadioDevice* radio = nullptr;

    uint16_t port() const { return state.Port.load(); }
};

struct CardDriver {
    void (*Tune)(CardContext&, uint32_t frequency);
    void (*Mute)(CardContext&);
    void (*Unmute)(CardContext&);
    void (*SetVolume)(CardContext&, uint8_t level);
    uint8_t (*ProbeNoSignal)(CardContext&);
    uint8_t (*StereoPresent)(CardContext&);  // Aztech only; null elsewhere
};

// The driver of a family, or null for a value outside 0 to 5 (or a family not built: the Linux
// radio device exists only on Linux).
const CardDriver* driverForCard(int32_t card);

extern const CardDriver kAztechDriver;
extern const CardDriver kRadioTrackDriver;
extern const CardDriver kRadioTrack2Driver;
extern const CardDriver kZoltrixDriver;
extern const CardDriver kRadioRevealDriver;
#ifdef __linux__
extern const CardDriver kLinuxRadioDriver;
#endif

}  // namespace kelvari
