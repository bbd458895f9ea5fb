#pragma once
// Where the stations a band scan found go among the presets: into the free slots, in frequency
// order, skipping those already stored; named slots stay unless the user asked to replace them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "stations/station_table.h"

namespace kelvari {

struct StationToStore {
    uint32_t frequency = 0;
    std::string name;  // the station's RDS name; empty: named by its frequency
    bool stereo = true;
};

struct PresetFill {
    std::vector<std::pair<int, StationToStore>> slots;  // slot, what goes there, in slot order
    int alreadyStored = 0;  // found, but a slot has that frequency already
    int leftOut = 0;        // found, but no free slot was left
};

// replace: every slot from 1 takes the stations in frequency order, named or not.
PresetFill planPresetFill(const StationTable& table, std::vector<StationToStore> found,
                          bool replace);

// "Found 5 stations: 3 stored in slots 4 to 6, 1 stored already, 1 left out (no free slot)".
std::string presetFillSummary(size_t found, const PresetFill& fill);

}  // namespace kelvari
