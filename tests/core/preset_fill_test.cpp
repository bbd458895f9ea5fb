// Where a band scan's stations go among the presets.
#include "stations/preset_fill.h"

#include <gtest/gtest.h>

namespace kelvari {
namespace {

// Reduces a plan to pairs of slot and frequency, in the plan's own order, so that one comparison
// covers both placing and sorting. Names are checked apart.
std::vector<std::pair<int, uint32_t>> placed(const PresetFill& fill) {
    std::vector<std::pair<int, uint32_t>> result;
    for (const auto& [slot, station] : fill.slots) result.emplace_back(slot, station.frequency);
    return result;
}

TEST(PresetFill, FreeSlotsInFrequencyOrderNamedSlotsKeptStoredOnesSkipped) {
    StationTable table;
    table.store(1, "Jazz", 91600000, true);
    table.store(3, "Rock", 101700000, true);
    // Deliberately out of order, as the plan has to sort by frequency before it hands out slots.
    // With 1 and 3 taken, 88.0 goes to 2, 95.05 to 4 and 104.3 to 5.
    const std::vector<StationToStore> found = {{104300000, "KISS", true},
                                               {88000000, "", false},
                                               {101700000, "ROCK FM", true},
                                               {95050000, "CLASSIC", true}};
    const PresetFill fill = planPresetFill(table, found, false);
    EXPECT_EQ(placed(fill), (std::vector<std::pair<int, uint32_t>>{
                                {2, 88000000}, {4, 95050000}, {5, 104300000}}));
    EXPECT_EQ(fill.slots[0].second.name, "88.0 MHz") << "no RDS name: its frequency";
    EXPECT_EQ(fill.slots[1].second.name, "CLASSIC");
    // 101.7 MHz is in slot 3 as "Rock" and was found as "ROCK FM": the frequency decides, not the
    // name.
    EXPECT_EQ(fill.alreadyStored, 1);
    EXPECT_EQ(presetFillSummary(found.size(), fill),
              "Found 4 stations: 3 stored in slots 2, 4, 5, 1 stored already");
    // Asked to replace: from slot 1 on, named slots too.
    const PresetFill replaced = planPresetFill(table, found, true);
    // Nothing is skipped when replacing. 101.7 lands in slot 3 because it is third by frequency,
    // not because it was there before.
    EXPECT_EQ(placed(replaced), (std::vector<std::pair<int, uint32_t>>{
                                    {1, 88000000}, {2, 95050000}, {3, 101700000}, {4, 104300000}}));
    // Slots in an unbroken run are told as a range, those with gaps one by one as above.
    EXPECT_EQ(presetFillSummary(found.size(), replaced),
              "Found 4 stations: 4 stored in slots 1 to 4");
}

TEST(PresetFill, StationsBeyondTheFreeSlotsAreLeftOutAndSaidSo) {
    StationTable table;
    // Fills every slot but 7 with 87.7 to 91.5 MHz, well away from the stations found, so that
    // none of those counts as stored already.
    for (int i = 1; i <= StationTable::kSlots; ++i)
        if (i != 7) table.store(i, "S" + std::to_string(i), 87500000 + uint32_t(i) * 200000, true);
    const std::vector<StationToStore> found = {{106000000, "A", true}, {107000000, "B", true}};
    const PresetFill fill = planPresetFill(table, found, false);
    // The lower frequency gets the last free slot. The other is counted and the plan still stands.
    EXPECT_EQ(placed(fill), (std::vector<std::pair<int, uint32_t>>{{7, 106000000}}));
    EXPECT_EQ(fill.leftOut, 1);
    EXPECT_EQ(presetFillSummary(2, fill),
              "Found 2 stations: 1 stored in slot 7, 1 left out (no free slot)");
    // Parts of the summary with nothing to count are left off.
    EXPECT_EQ(presetFillSummary(0, planPresetFill(table, {}, false)), "Found 0 stations");
}

}  // namespace
}  // namespace kelvari
