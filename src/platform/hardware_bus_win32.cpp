#include "platform/hardware_bus_win32.h"

#ifdef _MSC_VER
#include <intrin.h>
#endif

namespace kelvari {

// One byte-wide in or out instruction each, nothing merged or skipped.
uint8_t HardwareBus::read(uint16_t port) {
#ifdef _MSC_VER
    return __inbyte(port);
#else
    uint8_t value;
    __asm__ __volatile__("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
#endif
}

void HardwareBus::write(uint16_t port, uint8_t value) {
#ifdef _MSC_VER
    __outbyte(port, value);
#else
    __asm__ __volatile__("outb %b0, %w1" : : "a"(value), "Nd"(port));
#endif
}

}  // namespace kelvari
