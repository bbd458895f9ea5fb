#pragma once
// The 20 station presets, their stored form and the tray menu's frequency prefix.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/settings/settings_store.h"

namespace kelvari {

struct StationSlot {
    bool Used = false;
    std::string Name;  // the bytes as typed (UTF-8 on Linux)
    uint32_t Frequency = 0;
    bool Stereo = false;
    std::string Prefix;  // shown before the name in the tray menu
};

class StationTable {
  public:
    static constexpr int kSlots = 20;

    static bool isSlot(int i) { return i >= 1 && i <= kSlots; }
    // "N" + i + "Name", "Freq", "Stereo".
    static std::string nameValue(int i);
    static std::string freqValue(int i);
    static std::string stereoValue(int i);

    // Slot i; outside 1 to 20 an empty slot (not used, no name, 0 Hz, mono).
    const StationSlot& slot(int i) const;
    // Throws std::out_of_range outside 1 to 20.
    StationSlot& edit(int i);

    // Reads the 20 slots in order. A slot without its name value is not used and keeps its other
    // fields; a missing or mistyped Freq or Stereo raises the store's error.
    void load(SettingsKey& key);

    // Rebuilds every slot's prefix: "  91.2   " when freqInNames is exactly 1, else empty.
    // prefixOf: the prefix of a frequency, where it is not frequencyPrefix's.
    void setFrequencyPrefixes(int32_t freqInNames,
                              const std::function<std::string(uint32_t)>& prefixOf = {});
    static std::string frequencyPrefix(uint32_t frequency);

    // Save's in-memory step, then its writes: Name, Stereo (1 or 0), Freq.
    void store(int pos, std::string name, uint32_t frequency, bool stereo);
    void writeSlot(SettingsKey& key, int pos) const;

    // Delete's in-memory step (only Used changes), then its writes: Name and Freq go, Stereo stays.
    void markDeleted(int pos);
    static void deleteSlotValues(SettingsKey& key, int pos);

    // The tray item's caption: Prefix followed directly by Name.
    std::string caption(int i) const;

  private:
    std::array<StationSlot, kSlots> slots_{};
};

}  // namespace kelvari
