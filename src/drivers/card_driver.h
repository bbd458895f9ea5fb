#pragma once
// The operations every card family provides, and what they may touch. A driver is a set of
// plain functions over its context; none of them reports an error.
#include <cstdint>
#include <optional>

#include "drivers/card_state.h"
#include "drivers/port_access.h"

namespace kelvari {

// The seam to a device file (a Linux radio device), for the families reached that way.
class RadioDevice;
class StationTest;

// What an operation may touch: the card's part of the radio state, the way to the card its
// family's record names, and the one piece of driver-private state that exists (RadioReveal's
// mute flag).
struct CardContext {
    CardState& state;
    PortAccess* ports;    // families reached through ports; null otherwise
    RadioDevice* device;  // families reached through a device file; null otherwise
    int32_t& RevealMuted;
    // What counts as a station on the device (families reached through a device file).
    StationTest* stationTest = nullptr;

    // For the port families: the base port, and one byte to or from it.
    uint16_t port() const { return state.Port.load(); }
    void write(uint8_t value) { ports->WritePort(port(), value); }
    uint8_t read(uint16_t offset = 0) { return ports->ReadPort(uint16_t(port() + offset)); }
    void pause(int32_t count) { ports->Pause(count); }
};

struct CardOperations {
    void (*Tune)(CardContext&, uint32_t frequency);
    void (*Mute)(CardContext&);
    void (*Unmute)(CardContext&);
    void (*SetVolume)(CardContext&, uint8_t level);
    uint8_t (*ProbeNoSignal)(CardContext&);
    uint8_t (*StereoPresent)(CardContext&);  // null: the family does not report stereo
};

// The card level for a volume slider position, or none when the family has no level there
// (CardVolume then stays).
using VolumeRule = std::optional<uint8_t> (*)(int32_t position);

// What the driver files give; the family table (card_family.cpp) puts them together.
extern const CardOperations kAztechOperations;
extern const CardOperations kRadioTrackOperations;
extern const CardOperations kRadioTrack2Operations;
extern const CardOperations kZoltrixOperations;
extern const CardOperations kRadioRevealOperations;
#ifdef __linux__
extern const CardOperations kLinuxRadioOperations;
#endif
std::optional<uint8_t> aztechVolumeLevel(int32_t position);

}  // namespace kelvari
