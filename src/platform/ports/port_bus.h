#pragma once
// Where the drivers' byte accesses end up: real ports, the simulated card, a recording.
#include <cstdint>

namespace kelvari {

class PortBus {
  public:
    virtual ~PortBus() = default;
    virtual uint8_t read(uint16_t port) = 0;
    virtual void write(uint16_t port, uint8_t value) = 0;
    // The drivers' pause points; the bus sees them so traces can show them.
    virtual void pause(int32_t /*count*/) {}
    // Called by the dispatch when one card operation is complete.
    virtual void endOperation() {}
};

// No card at all: reads float high, writes go nowhere.
class EmptyBus : public PortBus {
  public:
    uint8_t read(uint16_t) override { return 0xFF; }
    void write(uint16_t, uint8_t) override {}
};

}  // namespace kelvari
