#include <windows.h>

#include "core/scan/scan_priority.h"

namespace kelvari {

SamplingPriority raiseSamplingPriority() {
    // Two levels above normal, short of time-critical.
    return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST)
               ? SamplingPriority::Raised
               : SamplingPriority::Unchanged;
}

}  // namespace kelvari
