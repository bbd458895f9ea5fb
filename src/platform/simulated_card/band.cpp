/*
 * Supplies the default stations and finds the first in list order near a frequency.
 */
#include "platform/simulated_card/band.h"

namespace kelvari {

Band::Band()
    : stations_({{88300000, false},
                 {91600000, false},
                 {95100000, false},
                 {101700000, true},
                 {104500000, true}}) {}

const SimulatedStation* Band::stationAt(uint32_t frequency) const {
    for (const auto& s : stations_) {
        // Signed, since unsigned subtraction would wrap for a station below the frequency:
        // 88300000 - 88350000 gives -50000, still a match.
        const int64_t distance = int64_t(s.frequency) - int64_t(frequency);
        if (distance >= -50000 && distance <= 50000) return &s;
    }
    return nullptr;
}

}  // namespace kelvari
