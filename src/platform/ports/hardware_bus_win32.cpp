// The port instructions on Windows: allowed once the giveio device has been opened on the NT
// family, always on the 95 family.
#include "platform/ports/hardware_bus.h"

#ifdef _MSC_VER
#include <intrin.h>
#endif

namespace kelvari {

// One byte-wide in or out instruction each, nothing merged or skipped.
uint8_t HardwarePortBus::inByte(uint16_t port) {
#ifdef _MSC_VER
    return __inbyte(port);
#else
    uint8_t value;
    __asm__ __volatile__("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
#endif
}

void HardwarePortBus::outByte(uint16_t port, uint8_t value) {
#ifdef _MSC_VER
    __outbyte(port, value);
#else
    __asm__ __volatile__("outb %b0, %w1" : : "a"(value), "Nd"(port));
#endif
}

}  // namespace kelvari
