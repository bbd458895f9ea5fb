#pragma once
// Real port instructions on Windows: only after the port-access check has granted them.
#include "platform/port_bus.h"

namespace kelvari {

class HardwareBus : public PortBus {
  public:
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
};

}  // namespace kelvari
