#pragma once
// The 20 presets to and from a file a user keeps or shares: a plain CSV in UTF-8
// (slot,name,frequency_mhz,stereo, with that header) or a registry export of the settings key
// (REGEDIT4 or regedit's UTF-16 one), as the settings file itself is. A file is read whole and
// checked before anything changes: one bad line and nothing is imported.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stations/station_table.h"

namespace kelvari {

inline constexpr const char* kPresetCsvHeader = "slot,name,frequency_mhz,stereo";

// The used slots, one line each after the header, in slot order; names quoted where CSV needs.
std::string presetsCsv(const StationTable& stations);

struct ImportedStation {
    int slot = 0;  // 1 to 20
    std::string name;
    uint32_t frequency = 0;  // Hz
    bool stereo = false;
    bool operator==(const ImportedStation&) const = default;
};

// Reads a CSV file or a registry export. Throws PresetFileError with the line (CSV) or the value
// (registry) that is wrong and why.
std::vector<ImportedStation> readPresetFile(std::string_view bytes);

class PresetFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The same from a file (at most 1 MiB), or the CSV to one; PresetFileError says why not.
std::vector<ImportedStation> readPresetFileAt(const std::string& path);
void writePresetsCsvTo(const StationTable& stations, const std::string& path);

// Where the stations go. Replace: the file's stations in their slots, every other slot emptied.
// Fill: every stored station stays; the file's go into the free slots, lowest first, each at
// most once (one already stored with the same frequency and name is left out). Throws
// PresetFileError when they do not fit; returns the slots written.
enum class ImportMode { Replace, Fill };
struct ImportPlan {
    std::vector<ImportedStation> write;  // in their target slots
    std::vector<int> clear;              // slots emptied (Replace)
    int skipped = 0;                     // already stored (Fill)
};
ImportPlan planImport(const StationTable& stations, const std::vector<ImportedStation>& file,
                      ImportMode mode);

// What an import did, for the user: "imported 5 stations into slots 1, 2, 3, 7, 9".
std::string importSummary(const ImportPlan& plan);

}  // namespace kelvari
