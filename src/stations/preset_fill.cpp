/*
 * Plans where scanned stations go among the presets and words the result for the user. The table
 * is only read: the plan lists slot and station pairs for a caller to apply. Stations are taken by
 * rising frequency while one slot counter moves upward, so the pairs come out in slot order, which
 * the summary relies on to spot an unbroken run.
 */
#include "stations/preset_fill.h"

#include <algorithm>
#include <cstdlib>

#include "core/player_control.h"

namespace kelvari {

namespace {
// A slot within half a grid step of the station holds it already.
constexpr int64_t kSameStationHz = 50000;
}  // namespace

PresetFill planPresetFill(const StationTable& table, std::vector<StationToStore> found,
                          bool replace) {
    std::sort(found.begin(), found.end(), [](const StationToStore& a, const StationToStore& b) {
        return a.frequency < b.frequency;
    });
    PresetFill fill;
    int slot = 1;
    for (StationToStore& station : found) {
        if (station.name.empty()) station.name = frequencyTitle(station.frequency);
        if (!replace) {
            bool stored = false;
            for (int i = 1; i <= StationTable::kSlots; ++i) {
                const StationSlot& s = table.slot(i);
                // Widened to signed 64 bits because the unsigned difference would wrap. With a
                // slot at 91200000 Hz, a station at 91249999 counts as stored and one at 91250000
                // does not.
                if (s.Used &&
                    std::llabs(int64_t(s.Frequency) - int64_t(station.frequency)) < kSameStationHz)
                    stored = true;
            }
            if (stored) {
                ++fill.alreadyStored;
                continue;
            }
            while (slot <= StationTable::kSlots && table.slot(slot).Used) ++slot;
        }
        if (slot > StationTable::kSlots) {
            ++fill.leftOut;
            continue;
        }
        // The counter must move on here, since the table itself stays unchanged and would still
        // show this slot as free.
        fill.slots.emplace_back(slot++, std::move(station));
    }
    return fill;
}

std::string presetFillSummary(size_t found, const PresetFill& fill) {
    std::string text = "Found " + std::to_string(found) + (found == 1 ? " station" : " stations");
    if (found == 0) return text;
    std::vector<std::string> parts;
    if (!fill.slots.empty()) {
        // Slots 4, 5 and 6 give 6 - 4 + 1 = 3, the size, so a range is printed; 4, 6 and 7 give 4
        // and are listed singly.
        const int first = fill.slots.front().first, last = fill.slots.back().first;
        std::string where;
        if (first == last) {
            where = "slot " + std::to_string(first);
        } else if (last - first + 1 == int(fill.slots.size())) {
            where = "slots " + std::to_string(first) + " to " + std::to_string(last);
        } else {
            where = "slots";
            for (size_t i = 0; i < fill.slots.size(); ++i)
                where += (i == 0 ? " " : ", ") + std::to_string(fill.slots[i].first);
        }
        parts.push_back(std::to_string(fill.slots.size()) + " stored in " + where);
    }
    if (fill.alreadyStored) parts.push_back(std::to_string(fill.alreadyStored) + " stored already");
    if (fill.leftOut) parts.push_back(std::to_string(fill.leftOut) + " left out (no free slot)");
    for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? ": " : ", ") + parts[i];
    return text;
}

}  // namespace kelvari
