#pragma once
// The nine top-level settings: their names, defaults and the start-up read.
#include <cstdint>
#include <optional>
#include <string>

#include "core/radio_state.h"
#include "platform/settings/setting_names.h"
#include "platform/settings/settings_store.h"

namespace kelvari {

struct TopLevelSetting {
    const char* name;
    int32_t defaultValue;
};

// In the order start-up reads them.
inline constexpr TopLevelSetting kTopLevelSettings[9] = {
    {kFMSystem, 0},      {kLastFrequency, 91200000}, {kLastStantion, 1},
    {kTuneOnStartup, 1}, {kFreqInNames, 1},          {kAnimTray, 1},
    {kMuteOnExit, 1},    {kFMRadioPort, 848},        {kRadioVolume, 1},
};

// The value when it exists; otherwise the default, which is written under the name.
int32_t readOrCreateInteger(SettingsKey& key, const std::string& name, int32_t defaultValue);

// What start-up takes from the nine values, before it touches the card.
struct TopLevelValues {
    int32_t Card = 0;
    uint32_t Frequency = 0;
    int32_t CurrentStation = 0;
    int32_t TuneOnStartup = 0;
    int32_t FreqInNames = 0;
    int32_t AnimTray = 0;
    int32_t MuteOnExit = 0;
    uint16_t Port = 0;
    int32_t VolumePosition = 0;
    // The stored port when its four ports would pass 0xFFFF; Port is then the default.
    std::optional<uint16_t> refusedPort;
};

// What start-up says about refusedPort.
std::string refusedStoredPortText(uint16_t port);

// Reads the nine values in order, creating missing ones. A stored station outside 1 to 20 is
// taken as 1 and a volume below 0 as 0, a port whose four ports pass 0xFFFF as the default
// (nothing is written for any of them).
TopLevelValues readTopLevelValues(SettingsKey& key);

// The device path of the Linux radio device family; none when the file has none (older files
// and the other families). Nothing is created.
std::optional<std::string> readRadioDevice(SettingsKey& key);

}  // namespace kelvari
