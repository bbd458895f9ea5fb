#pragma once
// The registry stand-in. Each group of accesses opens its own key object (creating the key
// when missing), reads or writes, and commits: a group's writes become permanent together,
// in one atomic replacement, or not at all.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvari {

// The key the settings live under, as regedit names it (the settings file's header); the
// registry store opens the part below the root.
inline constexpr std::string_view kSettingsKeyPath =
    "HKEY_CURRENT_USER\\SOFTWARE\\Ostrami\\Kelvari 1.0";
inline constexpr std::string_view kSettingsSubkeyPath =
    kSettingsKeyPath.substr(sizeof("HKEY_CURRENT_USER\\") - 1);

// The store's errors, with the registry's texts: "Invalid data type for '%s'",
// "Failed to get data for '%s'", "Failed to set data for '%s'".
class SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class SettingsKey {
  public:
    virtual ~SettingsKey() = default;
    virtual bool ValueExists(const std::string& name) = 0;
    virtual int32_t ReadInteger(const std::string& name) = 0;
    // Names are kept as the bytes typed (UTF-8 on Linux).
    virtual std::string ReadString(const std::string& name) = 0;
    virtual void WriteInteger(const std::string& name, int32_t value) = 0;
    virtual void WriteString(const std::string& name, const std::string& value) = 0;
    // Deleting a value that is missing is not an error.
    virtual void DeleteValue(const std::string& name) = 0;
    // Makes the group's writes permanent; without it (an error, an early return) none is kept.
    virtual void commit() = 0;
};

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    // Opens the settings key with creation allowed; the object lives for one group.
    virtual std::unique_ptr<SettingsKey> openKey() = 0;
    // Where the settings live, for messages and the README ("~/.config/..." or the registry key).
    virtual std::string location() const = 0;
    // Why the stored settings could not be used, as the last openKey() found them: a file
    // that exists but cannot be read or parsed, with its path and line, or a folder the store
    // may not use. Such a store reads no values and refuses every write and delete, so the
    // file stays as it is.
    virtual std::optional<std::string> problem() const { return std::nullopt; }
    // From now on a commit may return before its values are on disk; a write that then fails
    // is told through `failed` (on a thread of the store's), with commit()'s text. Stores that
    // write at once ignore it.
    virtual void writeLater(std::function<void(const std::string& error)> failed) { (void)failed; }
    // Returns once every commit handed over is written or told as failed.
    virtual void flush() {}
};

// The store the program uses on this platform (REGEDIT4 file on Linux, the registry on Windows).
std::unique_ptr<SettingsStore> makePlatformSettingsStore();

std::string invalidDataTypeText(const std::string& name);
std::string failedToGetText(const std::string& name);
std::string failedToSetText(const std::string& name);

}  // namespace kelvari
