// Benchmark (not a test), run by scripts/port-thread-benchmark: what handing each port access to
// the port thread costs, against executing it on the asking thread. Stand-ins take the place
// of the port instructions, so no port is touched; a real ISA port access itself takes about a
// microsecond.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/ports/hardware_bus.h"

namespace {
uint8_t standInRead(uint16_t port) { return uint8_t(port); }
void standInWrite(uint16_t, uint8_t) {}

double microsecondsPerAccess(kelvari::HardwarePortBus& bus, int count) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) bus.write(0x350, uint8_t(i));
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
               .count() /
           count;
}
}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 200000;
    if (count <= 0) return 2;
    kelvari::setPortInstructions({standInRead, standInWrite});
    kelvari::HardwarePortBus bus({{0x350, 4}});
    const double direct = microsecondsPerAccess(bus, count);
    kelvari::startPortThread();
    const double handed = microsecondsPerAccess(bus, count);
    std::printf(
        "%d writes: on the asking thread %.3f us each, through the port thread %.3f us "
        "each (%.0fx; +%.1f us for a Zoltrix tune, 145 accesses)\n",
        count, direct, handed, handed / direct, (handed - direct) * 145);
    return 0;
}
