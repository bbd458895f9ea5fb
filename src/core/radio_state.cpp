/*
 * Finds a port among PortTable's first six entries, or gives -1.
 */
#include "core/radio_state.h"

namespace kelvari {

int portTableIndex(uint16_t port) {
    for (int i = 0; i < 6; ++i)
        if (PortTable[i] == port) return i;
    return -1;
}

}  // namespace kelvari
