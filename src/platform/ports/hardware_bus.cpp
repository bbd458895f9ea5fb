// The grant check in front of the port instructions, the same on every platform. Tests never
// reach the instructions: without a granted range every access is refused before them.
#include "platform/ports/hardware_bus.h"

namespace kelvari {

uint8_t HardwarePortBus::read(uint16_t port) {
    if (!isPortGranted(granted_, port)) {
        ++refused_;
        return 0xFF;
    }
    return inByte(port);
}

void HardwarePortBus::write(uint16_t port, uint8_t value) {
    if (!isPortGranted(granted_, port)) {
        ++refused_;
        return;
    }
    outByte(port, value);
}

}  // namespace kelvari
