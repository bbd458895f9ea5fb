// The port instructions on Linux.

#include "platform/ports/hardware_bus.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define KELVARI_HAVE_PORT_IO 1
#endif

namespace kelvari {

uint8_t HardwarePortBus::inByte(uint16_t port) {
#ifdef KELVARI_HAVE_PORT_IO
    return inb(port);
#else
    (void)port;
    return 0xFF;
#endif
}

void HardwarePortBus::outByte(uint16_t port, uint8_t value) {
#ifdef KELVARI_HAVE_PORT_IO
    outb(value, port);
#else
    (void)port;
    (void)value;
#endif
}

}  // namespace kelvari
