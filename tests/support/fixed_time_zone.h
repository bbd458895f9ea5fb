#pragma once
// Time zones for tests that need local times without the system's zone: one without summer
// time, and Central Europe's rule for 2027.
#include "core/alarm_schedule.h"

namespace kelvari::testing {

struct FixedTimeZone : TimeZone {
    int32_t offset = 0;
    explicit FixedTimeZone(int32_t seconds) : offset(seconds) {}
    int32_t offsetAt(UnixTime) const override { return offset; }
};

// The instant of a date and time in UTC.
inline UnixTime utcOf(const CivilDate& d, int hour, int minute, int second = 0) {
    return localInstant(FixedTimeZone(0), d, hour, minute) + second;
}

// Central Europe in 2027: summer time from 28 March 01:00 UTC to 31 October 01:00 UTC.
struct CentralEurope : TimeZone {
    const UnixTime summerFrom = utcOf({2027, 3, 28}, 1, 0);
    const UnixTime summerTo = utcOf({2027, 10, 31}, 1, 0);
    int32_t offsetAt(UnixTime t) const override {
        return t >= summerFrom && t < summerTo ? 7200 : 3600;
    }
};

}  // namespace kelvari::testing
