/*
 * Spaces out the meter's device reads and scales a reading to percent.
 */
#include "core/signal_meter.h"

#include <algorithm>

namespace kelvari {

bool SignalMeter::due(int64_t nowMs, bool shown) {
    if (!shown) {
        lastReadMs_.reset();
        return false;
    }
    if (lastReadMs_ && nowMs - *lastReadMs_ < kReadEveryMs) return false;
    lastReadMs_ = nowMs;
    return true;
}

int SignalMeter::percent(uint32_t signal) {
    // Adding half the divisor rounds to nearest: 327 gives 0, 328 gives 1.
    return int((uint64_t(std::min<uint32_t>(signal, 65535)) * 100 + 32767) / 65535);
}

}  // namespace kelvari
