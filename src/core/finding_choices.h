#pragma once
// How a radio device finds stations, as the user chose it: the region (its band and
// de-emphasis) and the sensitivity of the station test. Absent values are the defaults, and
// only a changed one is stored.
#include <string>

#include "core/band.h"
#include "drivers/station_test.h"
#include "platform/settings/settings_store.h"

namespace kelvari {

class FindingChoices {
  public:
    // A value absent or not known keeps the default.
    void read(SettingsKey& key);
    Region region() const { return region_; }
    int sensitivity() const { return sensitivity_; }
    // The user's choice; true when it changed what is in effect (write it then).
    bool setRegion(Region region);
    bool setSensitivity(int percent);
    void writeRegion(SettingsKey& key) const;
    void writeSensitivity(SettingsKey& key) const;

  private:
    Region region_ = Region::Europe;
    int sensitivity_ = StationTest::kDefaultSensitivity;
};

}  // namespace kelvari
