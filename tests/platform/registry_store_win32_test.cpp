/*
 * Runs the registry-backed settings store against the real Windows registry and checks both the
 * values and the exact error texts. A test opens a key object, queues writes and deletions on it,
 * and calls commit to make them visible to others; it then opens a second key object, so that what
 * it reads has come through the registry. Raw API calls plant or inspect data where the store's
 * own interface cannot show the stored type. The last two tests do without the scratch store: one
 * uses a path that cannot be opened, the other looks only at the location text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <variant>
#include <vector>

#include "support/scratch_registry_store_win32.h"
#include "support/settings_store_semantics.h"

namespace kelvari {
namespace {

using Value = std::variant<int32_t, std::string>;

// GoogleTest builds a new fixture for each test, so no two tests share a store object.
struct RegistryStoreTest : ::testing::Test {
    ScratchRegistryStore store;

    // Goes past the store to plant types and sizes that WriteInteger and WriteString would not
    // produce. A failed ASSERT returns from this helper only; the calling test carries on.
    void writeRaw(const std::string& name, DWORD type, const std::vector<BYTE>& data) {
        ASSERT_EQ(RegSetValueExA(store.rawKey(), name.c_str(), 0, type, data.data(),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }
    // Null data and size pointers make the query return just the type. REG_NONE also stands for a
    // failed query, so a missing value never looks like REG_DWORD or REG_SZ.
    DWORD rawType(const std::string& name) {
        DWORD type = REG_NONE;
        if (RegQueryValueExA(store.rawKey(), name.c_str(), nullptr, &type, nullptr, nullptr) !=
            ERROR_SUCCESS)
            return REG_NONE;
        return type;
    }
    // Commits through a key object of its own, so the value is in place before the test opens the
    // key it examines.
    void commitOne(const std::string& name, const Value& v) {
        auto key = store.openKey();
        if (const auto* i = std::get_if<int32_t>(&v))
            key->WriteInteger(name, *i);
        else
            key->WriteString(name, std::get<std::string>(v));
        key->commit();
    }
};

TEST_F(RegistryStoreTest, ValuesComeBackAsWrittenWithTheRegistryTypes) {
    // "Tricky" holds text that would read as a line of a .reg file setting FMRadioPort to 0x300,
    // which is 768. FMRadioPort must still read 848, and the string must come back whole.
    const std::vector<std::pair<std::string, Value>> cases = {
        {"FMSystem", 0},
        {"Negative", -1},
        {"Lowest", INT32_MIN},
        {"Highest", INT32_MAX},
        {"FMRadioPort", 848},
        {"Empty", std::string()},
        {"N1Name", std::string("Radio One")},
        {"Tricky", std::string("a \"q\" \\ ] [x]\r\n\"FMRadioPort\"=dword:00000300")},
        {"Accents", std::string("caf\xc3\xa9 \xd0\xa0\xd0\xb0")},
        {"", std::string("the key's default value")},
    };
    {
        auto key = store.openKey();
        for (const auto& [name, v] : cases) {
            if (const auto* i = std::get_if<int32_t>(&v))
                key->WriteInteger(name, *i);
            else
                key->WriteString(name, std::get<std::string>(v));
        }
        key->commit();
    }
    auto key = store.openKey();
    for (const auto& [name, v] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(key->ValueExists(name));
        if (const auto* i = std::get_if<int32_t>(&v)) {
            EXPECT_EQ(key->ReadInteger(name), *i);
            EXPECT_EQ(rawType(name), static_cast<DWORD>(REG_DWORD));
        } else {
            EXPECT_EQ(key->ReadString(name), std::get<std::string>(v));
            EXPECT_EQ(rawType(name), static_cast<DWORD>(REG_SZ));
        }
    }
}

TEST_F(RegistryStoreTest, ErrorsCarryTheRegistryTexts) {
    commitOne("N1Name", std::string("Radio One"));
    commitOne("Two", std::string("ab"));  // short enough to fit four bytes
    commitOne("LastFrequency", 91200000);
    // The type is right but eight bytes are not a DWORD's four, so the expected error is about
    // getting the data, not the type. "Binary" is the reverse: four bytes of the wrong type.
    writeRaw("Wide", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0});
    writeRaw("Binary", REG_BINARY, {1, 0, 0, 0});
    writeRaw("Quad", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0});
    store.closeRaw();

    auto key = store.openKey();
    struct Case {
        std::function<void()> read;
        std::string text;
    };
    // The lambdas hold key by reference and run only in the loop below, so key has to outlive this
    // list.
    const std::vector<Case> cases = {
        {[&] { key->ReadInteger("Missing"); }, "Failed to get data for 'Missing'"},
        {[&] { key->ReadString("Missing"); }, "Failed to get data for 'Missing'"},
        {[&] { key->ReadInteger("N1Name"); }, "Invalid data type for 'N1Name'"},
        {[&] { key->ReadInteger("Two"); }, "Invalid data type for 'Two'"},
        {[&] { key->ReadString("LastFrequency"); }, "Invalid data type for 'LastFrequency'"},
        {[&] { key->ReadInteger("Wide"); }, "Failed to get data for 'Wide'"},
        {[&] { key->ReadInteger("Binary"); }, "Invalid data type for 'Binary'"},
        {[&] { key->ReadInteger("Quad"); }, "Invalid data type for 'Quad'"},
        {[&] { key->ReadString("Binary"); }, "Invalid data type for 'Binary'"},
    };
    for (const auto& c : cases) EXPECT_EQ(settingsErrorOf(c.read), c.text);
    EXPECT_FALSE(key->ValueExists("Missing"));
    // Deleting a value that does not exist is no error, either here or when the deletion is
    // committed.
    EXPECT_NO_THROW(key->DeleteValue("Missing"));
    EXPECT_NO_THROW(key->commit());
}

TEST_F(RegistryStoreTest, OpeningCreatesTheKey) {
    // The returned key object is dropped at once without a commit, so opening alone must have
    // created the key.
    store.openKey();
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, store.keyPath().c_str(), 0, KEY_READ, &k),
              ERROR_SUCCESS);
    RegCloseKey(k);
}

TEST_F(RegistryStoreTest, AGroupKeepsItsWritesOnlyWhenCommitted) {
    commitOne("Kept", 1);
    commitOne("Gone", 2);
    {
        auto key = store.openKey();
        key->WriteInteger("Kept", 10);
        key->WriteString("New", "x");
        key->DeleteValue("Gone");
        // The group sees its own changes; another key object sees none of them yet.
        EXPECT_EQ(key->ReadInteger("Kept"), 10);
        EXPECT_EQ(key->ReadString("New"), "x");
        EXPECT_FALSE(key->ValueExists("Gone"));
        // Reads follow the queued changes: a queued deletion reads as missing, and a queued
        // integer is still type-checked when read as a string.
        EXPECT_EQ(settingsErrorOf([&] { key->ReadInteger("Gone"); }),
                  "Failed to get data for 'Gone'");
        EXPECT_EQ(settingsErrorOf([&] { key->ReadString("Kept"); }),
                  "Invalid data type for 'Kept'");
        auto other = store.openKey();
        EXPECT_EQ(other->ReadInteger("Kept"), 1);
        EXPECT_FALSE(other->ValueExists("New"));
        EXPECT_EQ(other->ReadInteger("Gone"), 2);
        // No commit: an error or early return leaves the group out.
    }
    auto key = store.openKey();
    EXPECT_EQ(key->ReadInteger("Kept"), 1);
    EXPECT_FALSE(key->ValueExists("New"));
    EXPECT_EQ(key->ReadInteger("Gone"), 2);
}

TEST_F(RegistryStoreTest, CommitAppliesTheGroupInOrder) {
    commitOne("A", 1);
    {
        auto key = store.openKey();
        // Order decides the result: A is deleted and then written, so it stays, now as a string; B
        // is written and then deleted, so it goes. Applied the other way round, A would be missing
        // and B would be 5.
        key->DeleteValue("A");
        key->WriteString("A", "back");
        key->WriteInteger("B", 5);
        key->DeleteValue("B");
        key->commit();
        key->commit();  // nothing left to apply
        EXPECT_EQ(key->ReadString("A"), "back");
        EXPECT_FALSE(key->ValueExists("B"));
    }
    auto key = store.openKey();
    EXPECT_EQ(key->ReadString("A"), "back");
    EXPECT_FALSE(key->ValueExists("B"));
}

TEST_F(RegistryStoreTest, AFailedWriteLeavesNoneOfTheGroup) {
    // Value names are limited to 16383 characters: this write is refused at commit.
    const std::string tooLong(20000, 'n');
    commitOne("N1Name", std::string("Old"));
    auto key = store.openKey();
    // The refused write is third of four, so there are good writes on both sides of it. N1Name
    // must return to "Old", not merely vanish, and N1Freq must not remain.
    key->WriteString("N1Name", "New");
    key->WriteInteger("N1Freq", 101700000);
    key->WriteInteger(tooLong, 1);
    key->WriteInteger("N1Stereo", 1);
    EXPECT_EQ(settingsErrorOf([&] { key->commit(); }), "Failed to set data for '" + tooLong + "'");

    auto after = store.openKey();
    EXPECT_EQ(after->ReadString("N1Name"), "Old");
    EXPECT_FALSE(after->ValueExists("N1Freq"));
    EXPECT_FALSE(after->ValueExists("N1Stereo"));
}

TEST(RegistryStoreNoKey, AKeyThatCannotBeOpenedFailsAtTheFirstWrite) {
    // A path starting with a backslash names no key that could be created.
    RegistrySettingsStore store("\\Kelvari bad path");
    // Opening does not throw here. Reads act as if the value were missing and deletions pass
    // quietly, while a write throws at once instead of waiting for commit.
    auto key = store.openKey();
    EXPECT_FALSE(key->ValueExists("FMSystem"));
    EXPECT_EQ(settingsErrorOf([&] { key->ReadInteger("FMSystem"); }),
              "Failed to get data for 'FMSystem'");
    EXPECT_NO_THROW(key->DeleteValue("FMSystem"));
    EXPECT_EQ(settingsErrorOf([&] { key->WriteInteger("FMSystem", 0); }),
              "Failed to set data for 'FMSystem'");
    EXPECT_EQ(settingsErrorOf([&] { key->WriteString("N1Name", ""); }),
              "Failed to set data for 'N1Name'");
    EXPECT_NO_THROW(key->commit());
}

TEST(RegistryStoreLocation, TheProgramUsesTheCurrentUsersKey) {
    // Compares the location text only; no value is read or written under the user's real key.
    EXPECT_EQ(makePlatformSettingsStore()->location(),
              "HKEY_CURRENT_USER\\SOFTWARE\\Ostrami\\Kelvari 1.0");
}

}  // namespace
}  // namespace kelvari
