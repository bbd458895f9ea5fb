/*
 * Turns a settings key into start-up values: each top-level setting is read, or created with its
 * default, into an array in table order, then copied into TopLevelValues, where unusable values
 * are replaced in memory only.
 */
#include "core/settings.h"

#include <cstdio>

namespace kelvari {

std::string refusedStoredPortText(uint16_t port) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "The stored port 0x%04X is not used: a card uses four ports from its base, and "
                  "these would pass 0xFFFF.\nKelvari uses the default port 0x%03X; choose the "
                  "card's port in the properties.\n",
                  port, unsigned(kTopLevelSettings[7].defaultValue));
    return text;
}

int32_t readOrCreateInteger(SettingsKey& key, const std::string& name, int32_t defaultValue) {
    if (key.ValueExists(name)) return key.ReadInteger(name);
    key.WriteInteger(name, defaultValue);
    return defaultValue;
}

TopLevelValues readTopLevelValues(SettingsKey& key) {
    int32_t v[9];
    // The indices of v follow kTopLevelSettings, so reordering that table means changing the
    // assignments below and both uses of entry 7.
    for (int i = 0; i < 9; ++i)
        v[i] =
            readOrCreateInteger(key, kTopLevelSettings[i].name, kTopLevelSettings[i].defaultValue);
    TopLevelValues out;
    out.Card = v[0];
    out.Frequency = uint32_t(v[1]);
    out.CurrentStation = (v[2] >= 1 && v[2] <= 20) ? v[2] : 1;
    out.TuneOnStartup = v[3];
    out.FreqInNames = v[4];
    out.AnimTray = v[5];
    out.MuteOnExit = v[6];
    // Only the low 16 bits count: a stored 66384 becomes 848 and is accepted, while -1 becomes
    // 0xFFFF and is refused below.
    out.Port = uint16_t(uint32_t(v[7]) & 0xFFFFu);
    if (out.Port > kHighestBasePort) {
        out.refusedPort = out.Port;
        out.Port = uint16_t(kTopLevelSettings[7].defaultValue);
    }
    out.VolumePosition = v[8] < 0 ? 0 : v[8];
    return out;
}

std::optional<std::string> readRadioDevice(SettingsKey& key) {
    // Checked first so that an absent entry stays distinct from a stored empty path.
    if (!key.ValueExists(kRadioDevice)) return std::nullopt;
    return key.ReadString(kRadioDevice);
}

}  // namespace kelvari
