// The port instructions on Windows: allowed once the giveio device has been opened on the NT
// family, always on the 95 family. The 64-bit build has none of its own: it reaches the ports
// through the port driver DLL (port_driver_win32.h), or not at all.
#include <atomic>
#include <memory>

#include "platform/ports/hardware_bus.h"
#include "platform/ports/port_driver_win32.h"

#ifdef _MSC_VER
#include <intrin.h>
#endif

namespace kelvari {
namespace {

// Set once at start-up, before any card operation; read by every access.
std::shared_ptr<PortDriverDll>& portDriver() {
    static std::shared_ptr<PortDriverDll> driver;
    return driver;
}

}  // namespace

void usePortDriver(std::shared_ptr<PortDriverDll> driver) { portDriver() = std::move(driver); }

// One byte-wide in or out instruction each (or one call of the driver), nothing merged or
// skipped.
uint8_t HardwarePortBus::inByte(uint16_t port) {
    if (const auto& driver = portDriver()) return driver->read(port);
#if defined(_WIN64)
    (void)port;
    // No driver, no port: the grant was refused, so nothing reaches here.
    return 0xFF;
#elif defined(_MSC_VER)
    return __inbyte(port);
#else
    uint8_t value;
    __asm__ __volatile__("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
#endif
}

void HardwarePortBus::outByte(uint16_t port, uint8_t value) {
    if (const auto& driver = portDriver()) return driver->write(port, value);
#if defined(_WIN64)
    (void)port;
    (void)value;
#elif defined(_MSC_VER)
    __outbyte(port, value);
#else
    __asm__ __volatile__("outb %b0, %w1" : : "a"(value), "Nd"(port));
#endif
}

}  // namespace kelvari
