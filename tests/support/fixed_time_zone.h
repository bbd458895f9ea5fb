#pragma once
// A time zone without summer time, for tests that need local times without the system's zone.
#include "core/alarm_schedule.h"

namespace kelvari::testing {

struct FixedTimeZone : TimeZone {
    int32_t offset = 0;
    explicit FixedTimeZone(int32_t seconds) : offset(seconds) {}
    int32_t offsetAt(UnixTime) const override { return offset; }
};

}  // namespace kelvari::testing
