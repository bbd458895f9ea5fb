#pragma once
// Raises the calling thread to the highest scheduling priority the system grants this process
// short of time-critical. A plain user may get nothing; the sampler runs anyway.

namespace kelvari {

enum class SamplingPriority {
    Unchanged,  // nothing was granted
    Raised,     // above every normally scheduled thread (Linux: round-robin; Windows: HIGHEST)
    Niced,      // Linux without real-time rights: a lower nice value than before
};

SamplingPriority raiseSamplingPriority();

}  // namespace kelvari
