/*
 * Keeps the presets in memory and moves them to and from a settings key, one group of values per
 * slot. Changing a slot and writing it are separate steps, so a caller has to do both for the
 * change to last. Slot numbers start at 1 and the array at 0; slot and edit do the conversion.
 */
#include "stations/station_table.h"

#include <stdexcept>

namespace kelvari {

std::string StationTable::nameValue(int i) { return "N" + std::to_string(i) + "Name"; }
std::string StationTable::freqValue(int i) { return "N" + std::to_string(i) + "Freq"; }
std::string StationTable::stereoValue(int i) { return "N" + std::to_string(i) + "Stereo"; }

const StationSlot& StationTable::slot(int i) const {
    static const StationSlot empty;
    // The shared empty slot lets readers pass any number without a check of their own.
    return isSlot(i) ? slots_[size_t(i - 1)] : empty;
}

StationSlot& StationTable::edit(int i) {
    if (!isSlot(i)) throw std::out_of_range("station slot " + std::to_string(i));
    return slots_[size_t(i - 1)];
}

void StationTable::load(SettingsKey& key) {
    for (int i = 1; i <= kSlots; ++i) {
        StationSlot& s = edit(i);
        const std::string name = nameValue(i);
        if (!key.ValueExists(name)) {
            s.Used = false;
            continue;
        }
        s.Name = key.ReadString(name);
        s.Frequency = uint32_t(key.ReadInteger(freqValue(i)));
        s.Stereo = key.ReadInteger(stereoValue(i)) != 0;
        s.Used = true;
    }
}

std::string StationTable::frequencyPrefix(uint32_t frequency) {
    const uint32_t mhz = frequency / 1000000u;
    // Cut, not rounded: 91250000 Hz leaves 250000, which gives tenth 2 and "  91.2   ". From 100
    // MHz up the leading spaces go.
    const uint32_t tenth = (frequency % 1000000u) / 100000u;
    std::string prefix = mhz < 100 ? "  " : "";
    prefix += std::to_string(mhz) + "." + std::to_string(tenth) + "   ";
    return prefix;
}

void StationTable::setFrequencyPrefixes(int32_t freqInNames,
                                        const std::function<std::string(uint32_t)>& prefixOf) {
    for (StationSlot& s : slots_)
        s.Prefix = freqInNames != 1 ? ""
                   : prefixOf       ? prefixOf(s.Frequency)
                                    : frequencyPrefix(s.Frequency);
}

void StationTable::store(int pos, std::string name, uint32_t frequency, bool stereo) {
    StationSlot& s = edit(pos);
    s.Used = true;
    s.Frequency = frequency;
    s.Name = std::move(name);
    s.Stereo = stereo;
}

void StationTable::writeSlot(SettingsKey& key, int pos) const {
    const StationSlot& s = slot(pos);
    // Reading through slot means a number outside the range does not throw here but writes an
    // empty station under that number.
    key.WriteString(nameValue(pos), s.Name);
    key.WriteInteger(stereoValue(pos), s.Stereo ? 1 : 0);
    // Stored as a signed integer; load casts it back to unsigned.
    key.WriteInteger(freqValue(pos), int32_t(s.Frequency));
}

void StationTable::markDeleted(int pos) { edit(pos).Used = false; }

void StationTable::deleteSlotValues(SettingsKey& key, int pos) {
    key.DeleteValue(nameValue(pos));
    key.DeleteValue(freqValue(pos));
}

std::string StationTable::caption(int i) const { return slot(i).Prefix + slot(i).Name; }

}  // namespace kelvari
