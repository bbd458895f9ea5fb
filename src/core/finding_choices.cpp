/*
 * Keeps the region and the station test's sensitivity, reads them from the settings and writes
 * them back one at a time. The setters only change memory and report whether anything changed;
 * storing is left to the caller.
 */
#include "core/finding_choices.h"

#include <algorithm>

#include "platform/settings/setting_names.h"

namespace kelvari {

void FindingChoices::read(SettingsKey& key) {
    if (key.ValueExists(kRegion))
        region_ = regionFromKey(key.ReadString(kRegion)).value_or(Region::Europe);
    if (key.ValueExists(kStationSensitivity))
        sensitivity_ = std::clamp(key.ReadInteger(kStationSensitivity),
                                  StationTest::kMinSensitivity, StationTest::kMaxSensitivity);
}

bool FindingChoices::setRegion(Region region) {
    if (region == region_) return false;
    region_ = region;
    return true;
}

bool FindingChoices::setSensitivity(int percent) {
    // Clamped before the comparison, so a percent beyond the limit counts as no change when the
    // limit is already in effect.
    percent = std::clamp(percent, StationTest::kMinSensitivity, StationTest::kMaxSensitivity);
    if (percent == sensitivity_) return false;
    sensitivity_ = percent;
    return true;
}

void FindingChoices::writeRegion(SettingsKey& key) const {
    key.WriteString(kRegion, regionKey(region_));
}

void FindingChoices::writeSensitivity(SettingsKey& key) const {
    key.WriteInteger(kStationSensitivity, sensitivity_);
}

}  // namespace kelvari
