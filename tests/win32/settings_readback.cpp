// Test helper: reads the settings with the Linux program's own store (the REGEDIT4 or UTF-16
// regedit export at $XDG_CONFIG_HOME/kelvari/kelvari.reg) and prints the stored top-level values
// and stations, one "Name=value" a line, in a fixed order. The Windows program's test compares
// what it wrote to the registry, exported with regedit, with what this reader finds.
#include <cstdio>
#include <exception>

#include "platform/settings/setting_names.h"
#include "platform/settings/settings_store.h"
#include "stations/station_table.h"

int main() {
    using namespace kelvari;
    try {
        auto store = makePlatformSettingsStore();
        auto key = store->openKey();
        if (const auto why = store->problem()) {
            std::fprintf(stderr, "settings_readback: %s\n", why->c_str());
            return 1;
        }
        for (const char* name : {kFMSystem, kLastFrequency, kLastStantion, kTuneOnStartup,
                                 kFreqInNames, kAnimTray, kMuteOnExit, kFMRadioPort, kRadioVolume})
            if (key->ValueExists(name)) std::printf("%s=%d\n", name, int(key->ReadInteger(name)));
        for (int i = 1; i <= StationTable::kSlots; ++i) {
            if (!key->ValueExists(StationTable::nameValue(i))) continue;
            std::printf("%s=%s\n", StationTable::nameValue(i).c_str(),
                        key->ReadString(StationTable::nameValue(i)).c_str());
            std::printf("%s=%d\n", StationTable::freqValue(i).c_str(),
                        int(key->ReadInteger(StationTable::freqValue(i))));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "settings_readback: %s\n", e.what());
        return 1;
    }
    return 0;
}
