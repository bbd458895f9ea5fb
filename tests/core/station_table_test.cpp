/*
 * Checks a table of radio stations, in slots 1 to 20, against a settings store held in memory.
 * Stations enter the table through store or load; writeSlot and deleteSlotValues change the
 * settings through an opened key, which the tests then commit. Table and settings are separate:
 * markDeleted changes the table alone, deleteSlotValues the settings alone. A stored name is what
 * makes a slot a station when the settings are loaded.
 */
#include "stations/station_table.h"

#include <gtest/gtest.h>

#include "support/memory_settings_store.h"

namespace kelvari {
namespace {

// The slot number goes in without a leading zero, so one and two digit slots give names of
// different length.
TEST(StationTable, ValueNames) {
    EXPECT_EQ(StationTable::nameValue(7), "N7Name");
    EXPECT_EQ(StationTable::freqValue(17), "N17Freq");
    EXPECT_EQ(StationTable::stereoValue(20), "N20Stereo");
}

// 99950000 Hz gives 99.9, where rounding would give 100.0. The padding is two spaces whatever
// follows, not a fill to a fixed width: "  87.5   " has nine characters, "101.7   " eight.
TEST(StationTable, PrefixTruncatesTheTenthAndPadsBelow100MHz) {
    const struct {
        uint32_t frequency;
        const char* prefix;
    } cases[] = {
        {87500000, "  87.5   "}, {91200000, "  91.2   "}, {99950000, "  99.9   "},
        {101750000, "101.7   "}, {108000000, "108.0   "}, {0, "  0.0   "},
    };
    for (const auto& c : cases) EXPECT_EQ(StationTable::frequencyPrefix(c.frequency), c.prefix);
}

TEST(StationTable, FrequencyPrefixesOnlyForExactlyOne) {
    StationTable t;
    t.store(3, "Jazz", 91200000, false);
    for (int32_t flag : {0, 2, -1}) {
        t.setFrequencyPrefixes(flag);
        EXPECT_EQ(t.caption(3), "Jazz") << flag;
    }
    t.setFrequencyPrefixes(1);
    EXPECT_EQ(t.caption(3), "  91.2   Jazz");
    EXPECT_EQ(t.slot(4).Prefix, "  0.0   ");  // never used, still has a prefix
}

// The name decides: slot 17 has an empty one and is used, slot 6 has a frequency but no name and
// stays unused with frequency 0. A stereo value of 5 reads as true.
TEST(StationTable, LoadReadsSlotsAndLeavesMissingOnesUnused) {
    MemorySettingsStore store;
    store.values = {{"N5Name", std::string("Five")},
                    {"N5Freq", 101700000},
                    {"N5Stereo", 5},
                    {"N17Name", std::string("")},
                    {"N17Freq", 87500000},
                    {"N17Stereo", 0},
                    {"N6Freq", 90000000}};  // no name: not a station
    StationTable t;
    auto key = store.openKey();
    t.load(*key);
    EXPECT_TRUE(t.slot(5).Used);
    EXPECT_EQ(t.slot(5).Name, "Five");
    EXPECT_EQ(t.slot(5).Frequency, 101700000u);
    EXPECT_TRUE(t.slot(5).Stereo);
    EXPECT_TRUE(t.slot(17).Used);
    EXPECT_FALSE(t.slot(17).Stereo);
    EXPECT_FALSE(t.slot(6).Used);
    EXPECT_EQ(t.slot(6).Frequency, 0u);
    // Slots 0 and 21 lie just outside the stations' range; asking for them has to work and find
    // them unused.
    EXPECT_FALSE(t.slot(0).Used);
    EXPECT_FALSE(t.slot(21).Used);
}

// The first and the last slot load, save and delete like any other.
TEST(StationTable, SlotsOneAndTwentyLoadSaveAndDelete) {
    MemorySettingsStore store;
    StationTable saved;
    saved.store(1, "One", 87500000, false);
    saved.store(20, "Twenty", 108000000, true);
    {
        auto key = store.openKey();
        saved.writeSlot(*key, 1);
        saved.writeSlot(*key, 20);
        key->commit();
    }
    EXPECT_EQ(std::get<std::string>(store.values.at("N20Name")), "Twenty");
    StationTable loaded;
    {
        auto key = store.openKey();
        loaded.load(*key);
    }
    for (int i : {1, 20}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(loaded.slot(i).Used);
        EXPECT_EQ(loaded.slot(i).Name, saved.slot(i).Name);
        EXPECT_EQ(loaded.slot(i).Frequency, saved.slot(i).Frequency);
        EXPECT_EQ(loaded.slot(i).Stereo, saved.slot(i).Stereo);
    }
    {
        auto key = store.openKey();
        StationTable::deleteSlotValues(*key, 20);
        key->commit();
    }
    EXPECT_EQ(store.values.count("N20Name"), 0u);
    auto key = store.openKey();
    // Loads into a table that still holds slot 20, so a slot whose name is gone must be cleared,
    // not just skipped.
    loaded.load(*key);
    EXPECT_FALSE(loaded.slot(20).Used);
    EXPECT_TRUE(loaded.slot(1).Used);
}

// Once a slot has its name, its frequency must be there and be an integer; otherwise load throws,
// and the message names the value.
TEST(StationTable, LoadFailsOnAMissingOrMistypedSlotValue) {
    const struct {
        MemorySettingsStore::Value freq;
        bool freqPresent;
        const char* error;
    } cases[] = {
        {0, false, "Failed to get data for 'N2Freq'"},
        {std::string("x"), true, "Invalid data type for 'N2Freq'"},
    };
    for (const auto& c : cases) {
        MemorySettingsStore store;
        store.values = {{"N2Name", std::string("Two")}, {"N2Stereo", 1}};
        // In the first row the frequency is left out of the store, so that row's 0 is never read.
        if (c.freqPresent) store.values["N2Freq"] = c.freq;
        StationTable t;
        auto key = store.openKey();
        try {
            t.load(*key);
            ADD_FAILURE() << "no error";
        } catch (const SettingsError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(StationTable, SaveWritesNameStereoFreqAndDeleteKeepsStereo) {
    MemorySettingsStore store;
    StationTable t;
    t.store(4, "It's \"Q\" \\ Радио", 99950000, true);
    {
        auto key = store.openKey();
        t.writeSlot(*key, 4);
        key->commit();
    }
    // The log shows the order of the writes, which is name, stereo, frequency.
    EXPECT_EQ(store.writeLog, (std::vector<std::string>{"N4Name", "N4Stereo", "N4Freq"}));
    EXPECT_EQ(std::get<int32_t>(store.values.at("N4Stereo")), 1);

    t.markDeleted(4);
    EXPECT_FALSE(t.slot(4).Used);
    EXPECT_EQ(t.slot(4).Name, "It's \"Q\" \\ Радио");  // kept in memory
    {
        auto key = store.openKey();
        StationTable::deleteSlotValues(*key, 4);
        key->commit();
    }
    EXPECT_EQ(store.values.count("N4Name"), 0u);
    EXPECT_EQ(store.values.count("N4Freq"), 0u);
    EXPECT_EQ(store.values.count("N4Stereo"), 1u);

    StationTable reloaded;
    auto key = store.openKey();
    reloaded.load(*key);
    // The stereo value left in the settings does not bring the station back, as its name is gone.
    EXPECT_FALSE(reloaded.slot(4).Used);
}

}  // namespace
}  // namespace kelvari
