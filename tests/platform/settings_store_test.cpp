// The settings store's behaviour through its interface only, so every backend runs the same
// cases: the registry's error texts, round trips, groups kept whole or not at all, and groups
// of two programs at once.
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "support/settings_store_semantics.h"

namespace kelvari {
namespace {

// Each platform runs these on its own store: settings_store_posix_test.cpp on the file,
// settings_store_win32_test.cpp on the registry.

TEST_P(SettingsStoreSemantics, ErrorsCarryTheRegistryTexts) {
    {
        auto key = store_->openKey();
        EXPECT_EQ(settingsErrorOf([&] { key->ReadInteger("FMSystem"); }),
                  "Failed to get data for 'FMSystem'");
        EXPECT_EQ(settingsErrorOf([&] { key->ReadString("N1Name"); }),
                  "Failed to get data for 'N1Name'");
        EXPECT_EQ(settingsErrorOf([&] { key->DeleteValue("N1Name"); }), "no error");
        key->WriteInteger("FMSystem", 2);
        key->WriteString("N1Name", "Radio");
        key->commit();
    }
    // In the group that wrote them and in a later group of another store object alike.
    auto later = backend_->makeStore();
    for (SettingsStore* store : {store_.get(), later.get()}) {
        auto key = store->openKey();
        EXPECT_TRUE(key->ValueExists("FMSystem"));
        EXPECT_FALSE(key->ValueExists("FMRadioPort"));
        EXPECT_EQ(settingsErrorOf([&] { key->ReadString("FMSystem"); }),
                  "Invalid data type for 'FMSystem'");
        EXPECT_EQ(settingsErrorOf([&] { key->ReadInteger("N1Name"); }),
                  "Invalid data type for 'N1Name'");
        EXPECT_EQ(key->ReadInteger("FMSystem"), 2);
        EXPECT_EQ(key->ReadString("N1Name"), "Radio");
    }
}

TEST_P(SettingsStoreSemantics, IntegersRoundTrip) {
    const std::vector<int32_t> values = {0,
                                         1,
                                         -1,
                                         0x5a,
                                         848,
                                         91200000,
                                         static_cast<int32_t>(0xFFFFFFFFu),
                                         static_cast<int32_t>(0x80000000u),
                                         std::numeric_limits<int32_t>::max()};
    {
        auto key = store_->openKey();
        for (size_t i = 0; i < values.size(); ++i)
            key->WriteInteger("I" + std::to_string(i), values[i]);
        key->commit();
    }
    auto key = backend_->makeStore()->openKey();
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(key->ReadInteger("I" + std::to_string(i)), values[i]) << i;
}

// Names as typed, byte for byte, including ones shaped to break the file apart.
TEST_P(SettingsStoreSemantics, StringsRoundTripAndChangeNothingElse) {
    const std::vector<std::string> names = {
        "",
        "<none>",
        "Radio \"Quote\"",
        "back\\slash\\",
        "\\\"",
        "]",
        "[HKEY_CURRENT_USER\\SOFTWARE\\Ostrami\\Kelvari 1.0]",
        "\"FMRadioPort\"=dword:00000300",
        "x\"\n\"FMRadioPort\"=dword:00000300",
        "a\r\nb\rc\nd\n",
        "\n[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n\"Injected\"=dword:00000001\n",
        "x\\\n\"Injected\"=\"y",
        "Radio Zürich 日本 \xF0\x9F\x93\xBB",
        "tab\there ; not a comment =",
        std::string(300, 'L'),
    };
    {
        auto key = store_->openKey();
        key->WriteInteger("FMRadioPort", 848);
        for (size_t i = 0; i < names.size(); ++i)
            key->WriteString("N" + std::to_string(i + 1) + "Name", names[i]);
        key->commit();
    }
    auto key = backend_->makeStore()->openKey();
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(key->ReadString("N" + std::to_string(i + 1) + "Name"), names[i]) << i;
    EXPECT_EQ(key->ReadInteger("FMRadioPort"), 848);
    EXPECT_FALSE(key->ValueExists("Injected"));
    EXPECT_FALSE(key->ValueExists("N" + std::to_string(names.size() + 1) + "Name"));
}

TEST_P(SettingsStoreSemantics, AGroupIsKeptWholeOrNotAtAll) {
    {
        auto key = store_->openKey();
        key->WriteInteger("Kept", 1);
        key->WriteString("N1Name", "First");
        key->commit();
    }
    {
        auto key = store_->openKey();
        key->WriteInteger("Lost", 2);
        key->WriteString("N1Name", "Second");
        key->DeleteValue("Kept");
        // The group sees its own writes before they are kept.
        EXPECT_EQ(key->ReadInteger("Lost"), 2);
        EXPECT_FALSE(key->ValueExists("Kept"));
    }  // no commit: an error or an early return left the group
    {
        auto key = store_->openKey();
        EXPECT_EQ(key->ReadInteger("Kept"), 1);
        EXPECT_EQ(key->ReadString("N1Name"), "First");
        EXPECT_FALSE(key->ValueExists("Lost"));
        // A commit makes what came before it permanent; later writes need their own.
        key->DeleteValue("Kept");
        key->commit();
        key->WriteInteger("AfterCommit", 3);
    }
    auto key = backend_->makeStore()->openKey();
    EXPECT_FALSE(key->ValueExists("Kept"));
    EXPECT_FALSE(key->ValueExists("AfterCommit"));
    EXPECT_EQ(key->ReadString("N1Name"), "First");
}

TEST_P(SettingsStoreSemantics, AWriteReplacesTheValueAndItsType) {
    {
        auto key = store_->openKey();
        key->WriteInteger("N1Freq", 101700000);
        key->commit();
    }
    {
        auto key = store_->openKey();
        key->WriteString("N1Freq", "text now");
        key->commit();
    }
    auto key = backend_->makeStore()->openKey();
    EXPECT_EQ(key->ReadString("N1Freq"), "text now");
    EXPECT_EQ(settingsErrorOf([&] { key->ReadInteger("N1Freq"); }),
              "Invalid data type for 'N1Freq'");
}

// Two programs each run read-modify-write groups on the same settings: with the group holding
// the settings from open to end, no increment and no value of the other is lost.
TEST_P(SettingsStoreSemantics, ConcurrentGroupsLoseNothing) {
    constexpr int kGroups = 20;
    std::vector<std::unique_ptr<SettingsStore>> stores;
    stores.push_back(backend_->makeStore());
    stores.push_back(backend_->makeStore());
    std::vector<std::string> errors(stores.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < stores.size(); ++t) {
        threads.emplace_back([&, t] {
            try {
                for (int i = 0; i < kGroups; ++i) {
                    auto key = stores[t]->openKey();
                    int32_t count = key->ValueExists("Count") ? key->ReadInteger("Count") : 0;
                    key->WriteInteger("Count", count + 1);
                    key->WriteInteger("T" + std::to_string(t) + "_" + std::to_string(i), i);
                    key->commit();
                }
            } catch (const std::exception& e) {
                errors[t] = e.what();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& error : errors) EXPECT_EQ(error, "");
    auto key = backend_->makeStore()->openKey();
    EXPECT_EQ(key->ReadInteger("Count"), kGroups * 2);
    for (size_t t = 0; t < stores.size(); ++t)
        for (int i = 0; i < kGroups; ++i)
            EXPECT_EQ(key->ReadInteger("T" + std::to_string(t) + "_" + std::to_string(i)), i);
}

}  // namespace
}  // namespace kelvari
