/*
 * Turns one port event into its line of trace text, without a line break.
 */
#include "platform/ports/port_trace.h"

#include <cstdio>

namespace kelvari {

std::string formatPortEvent(const PortEvent& e) {
    // The longest pause line, "pause -2147483648", needs 18 bytes with its terminator, so nothing
    // is cut off.
    char line[48];
    switch (e.kind) {
        case PortEvent::Kind::In:
            std::snprintf(line, sizeof line, "in 0x%03x 0x%02x", e.port, e.value);
            break;
        case PortEvent::Kind::Out:
            std::snprintf(line, sizeof line, "out 0x%03x 0x%02x", e.port, e.value);
            break;
        case PortEvent::Kind::Pause:
            std::snprintf(line, sizeof line, "pause %d", static_cast<int>(e.count));
            break;
    }
    return line;
}

}  // namespace kelvari
