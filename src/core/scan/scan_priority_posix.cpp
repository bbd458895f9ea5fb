#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "core/scan/scan_priority.h"

namespace kelvari {

SamplingPriority raiseSamplingPriority() {
    // The lowest round-robin priority already runs before every normal thread; anything higher
    // would compete with what the system itself keeps time-critical.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_RR);
    if (param.sched_priority >= 0 && pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0)
        return SamplingPriority::Raised;

    // Otherwise the lowest nice value RLIMIT_NICE allows, for this thread alone.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0) return SamplingPriority::Unchanged;
    for (int nice = -20; nice < current; ++nice)
        if (setpriority(PRIO_PROCESS, tid, nice) == 0) return SamplingPriority::Niced;
    return SamplingPriority::Unchanged;
}

}  // namespace kelvari
