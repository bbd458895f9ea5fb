#pragma once
// ReadPort, WritePort and Pause over whichever bus the program chose. Nothing else touches a port.
#include <atomic>
#include <cstdint>

#include "platform/ports/port_bus.h"

namespace kelvari {

class PortAccess {
  public:
    explicit PortAccess(PortBus* bus) : bus_(bus) {}

    uint8_t ReadPort(uint16_t port) { return bus_.load()->read(port); }
    void WritePort(uint16_t port, uint8_t value) { bus_.load()->write(port, value); }
    // Returns at once: the protocols are complete without waiting. The bus sees the count.
    void Pause(int32_t count) { bus_.load()->pause(count); }

    void setBus(PortBus* bus) { bus_.store(bus); }
    PortBus* bus() const { return bus_.load(); }

  private:
    std::atomic<PortBus*> bus_;
};

}  // namespace kelvari
