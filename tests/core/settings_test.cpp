/*
 * Checks how stored settings become the program's start values. Reading goes through an open key:
 * a missing top-level value is created with its default, a present one is converted but not
 * written back, and an error of the store ends the read. The radio device follows another rule and
 * is never created by reading. The in-memory store logs its writes, so a test can tell a read that
 * writes from one that does not.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include "support/memory_settings_store.h"

namespace kelvari {
namespace {

TEST(TopLevelSettings, FirstReadWritesTheNineDefaultsInOrder) {
    MemorySettingsStore store;
    auto key = store.openKey();
    const TopLevelValues v = readTopLevelValues(*key);
    key->commit();
    // The log shows the order in which the values are read as well, since each default is written
    // when its value is found missing. LastStantion is the key's name as stored, and any other
    // spelling would be a different value.
    EXPECT_EQ(store.writeLog,
              (std::vector<std::string>{"FMSystem", "LastFrequency", "LastStantion",
                                        "TuneOnStartup", "FreqInNames", "AnimTray", "MuteOnExit",
                                        "FMRadioPort", "RadioVolume"}));
    EXPECT_EQ(v.Card, 0);
    EXPECT_EQ(v.Frequency, 91200000u);
    EXPECT_EQ(v.CurrentStation, 1);
    EXPECT_EQ(v.TuneOnStartup, 1);
    EXPECT_EQ(v.FreqInNames, 1);
    EXPECT_EQ(v.AnimTray, 1);
    EXPECT_EQ(v.MuteOnExit, 1);
    EXPECT_EQ(v.Port, 0x350);
    EXPECT_EQ(v.VolumePosition, 1);
}

// Conversion happens in memory alone: -1 becomes 0xFFFFFFFF as an unsigned frequency, 0x10300
// keeps its low 16 bits as 0x300, and volume -4 becomes 0. Card 7 and TuneOnStartup 2 pass through
// unchanged.
TEST(TopLevelSettings, StoredValuesAreTakenAsReadAndNothingIsWritten) {
    MemorySettingsStore store;
    store.values = {{"FMSystem", 7},      {"LastFrequency", -1},    {"LastStantion", 21},
                    {"TuneOnStartup", 2}, {"FreqInNames", 0},       {"AnimTray", 0},
                    {"MuteOnExit", 0},    {"FMRadioPort", 0x10300}, {"RadioVolume", -4}};
    auto key = store.openKey();
    const TopLevelValues v = readTopLevelValues(*key);
    key->commit();
    EXPECT_TRUE(store.writeLog.empty());
    EXPECT_EQ(v.Card, 7);
    EXPECT_EQ(v.Frequency, 0xFFFFFFFFu);
    EXPECT_EQ(v.CurrentStation, 1);  // outside 1 to 20
    EXPECT_EQ(v.TuneOnStartup, 2);
    EXPECT_EQ(v.Port, 0x300);  // low 16 bits
    EXPECT_EQ(v.VolumePosition, 0);
}

// Both ends of the range count as valid. Anything outside falls back to station 1 and not to the
// nearest end, so 21 gives 1 and not 20.
TEST(TopLevelSettings, AStoredStationCountsFromOneToTwenty) {
    const struct {
        int32_t stored;
        int32_t current;
    } cases[] = {{1, 1}, {2, 2}, {19, 19}, {20, 20}, {0, 1}, {21, 1}, {-1, 1}};
    for (const auto& c : cases) {
        MemorySettingsStore store;
        store.values = {{"LastStantion", c.stored}};
        auto key = store.openKey();
        EXPECT_EQ(readTopLevelValues(*key).CurrentStation, c.current) << c.stored;
    }
}

TEST(TopLevelSettings, AWrongTypeEndsTheReadWithTheStoreError) {
    MemorySettingsStore store;
    // FMSystem is valid, so the read gets past it and fails at the second value, which is the one
    // the message must name.
    store.values = {{"FMSystem", 0}, {"LastFrequency", std::string("91.2")}};
    auto key = store.openKey();
    try {
        readTopLevelValues(*key);
        FAIL() << "no error";
    } catch (const SettingsError& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'LastFrequency'");
    }
}

// The store is empty, so the very first value already needs its default written, and the error
// carries that value's name.
TEST(TopLevelSettings, AFailedDefaultWriteNamesTheValue) {
    MemorySettingsStore store;
    store.failWrites = true;
    auto key = store.openKey();
    try {
        readTopLevelValues(*key);
        FAIL() << "no error";
    } catch (const SettingsError& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for 'FMSystem'");
    }
}

}  // namespace
}  // namespace kelvari

namespace kelvari {
namespace {

TEST(TopLevelSettings, TheRadioDeviceIsReadOnlyWhereStored) {
    MemorySettingsStore store;
    {
        auto key = store.openKey();
        EXPECT_EQ(readRadioDevice(*key), std::nullopt) << "an older file has none";
        key->commit();
    }
    EXPECT_TRUE(store.writeLog.empty()) << "and none is created";
    {
        auto key = store.openKey();
        key->WriteString(kRadioDevice, "/dev/radio1");
        key->commit();
    }
    auto key = store.openKey();
    EXPECT_EQ(readRadioDevice(*key), "/dev/radio1");
    // The new type is seen through the same key without a commit in between.
    key->WriteInteger(kRadioDevice, 5);
    EXPECT_THROW(readRadioDevice(*key), SettingsError) << "a wrong type is the store's error";
}

}  // namespace
}  // namespace kelvari
