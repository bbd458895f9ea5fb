#pragma once
// Real I/O ports, reached only inside the ranges granted at start-up (port_grant.h plans them).
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ports/port_bus.h"
#include "platform/ports/port_grant.h"

namespace kelvari {

// Byte accesses to real ports, one in or out instruction each (hardware_bus_posix.cpp and
// hardware_bus_win32.cpp hold them). A port outside the granted ranges never executes a port
// instruction: its reads give 0xFF and its writes go nowhere, as on an empty bus, and the
// access is counted. That happens when Port is changed later to a port start-up could not
// grant, or when no access could be had at all (no giveio device on Windows NT); the card then
// simply does not answer, as the drivers expect of a missing card.
class HardwarePortBus : public PortBus {
  public:
    explicit HardwarePortBus(std::vector<PortRange> granted) : granted_(std::move(granted)) {}

    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;

    const std::vector<PortRange>& granted() const { return granted_; }
    // Accesses refused because their port was not granted.
    uint64_t refusedAccesses() const { return refused_.load(); }

  private:
    // The platform's port instructions, reached only for granted ports.
    static uint8_t inByte(uint16_t port);
    static void outByte(uint16_t port, uint8_t value);

    std::vector<PortRange> granted_;
    std::atomic<uint64_t> refused_{0};
};

#ifndef _WIN32
// The thread that holds the port rights from then on (hardware_bus_posix.cpp says why): it
// shares the calling thread's rights, and every access of every HardwarePortBus runs on it.
// The caller gives its own rights back after this (acquirePortAccess does). Once a process;
// throws std::runtime_error when the thread cannot be started.
void startPortThread();

// The port instructions the port thread executes. Tests put recorders here, so no port
// instruction runs.
struct PortInstructions {
    uint8_t (*in)(uint16_t port);
    void (*out)(uint16_t port, uint8_t value);
};
void setPortInstructions(PortInstructions run);
#endif

}  // namespace kelvari
