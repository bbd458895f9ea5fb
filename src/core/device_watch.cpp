/*
 * Compares the session's error and RDS counters and the card's frequency with the values kept from
 * the last look, then stores the new ones, so the next look does not report the same change again.
 */
#include "core/device_watch.h"

namespace kelvari {

bool DeviceWatch::frequencyChanged(uint32_t frequency) {
    if (frequency == frequencySeen_) return false;
    frequencySeen_ = frequency;
    return true;
}

DeviceEvents DeviceWatch::changes(const RadioDeviceSession& devices) {
    DeviceEvents events;
    const uint32_t errors = devices.errorGeneration();
    const uint32_t rds = devices.rdsGeneration();
    if (errors == errorSeen_ && rds == rdsSeen_) return events;
    events.shownChanged = true;
    events.cameBack = errors != errorSeen_ && devices.error().empty();
    errorSeen_ = errors;
    rdsSeen_ = rds;
    return events;
}

}  // namespace kelvari
