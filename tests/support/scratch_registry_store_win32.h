#pragma once
// A registry store on a key of its own under HKEY_CURRENT_USER, removed with the object, so
// store tests never touch the program's settings and can run side by side.
#include <atomic>
#include <memory>
#include <string>

#include "platform/settings/registry_store_win32.h"

namespace kelvari {

inline constexpr const char* kScratchParent = "SOFTWARE\\Ostrami\\Kelvari tests";

class ScratchRegistryStore : public RegistrySettingsStore {
  public:
    ScratchRegistryStore() : RegistrySettingsStore(uniquePath()) {}
    ~ScratchRegistryStore() override {
        closeRaw();
        RegDeleteTreeA(HKEY_CURRENT_USER, keyPath().c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, kScratchParent);  // only goes once it is empty
    }
    ScratchRegistryStore(const ScratchRegistryStore&) = delete;
    ScratchRegistryStore& operator=(const ScratchRegistryStore&) = delete;

    // The key opened directly, for looking at or planting raw values.
    HKEY rawKey() {
        if (!raw_)
            RegCreateKeyExA(HKEY_CURRENT_USER, keyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &raw_, nullptr);
        return raw_;
    }
    void closeRaw() {
        if (raw_) RegCloseKey(raw_);
        raw_ = nullptr;
    }

  private:
    static std::string uniquePath() {
        static std::atomic<int> next{0};
        return std::string(kScratchParent) + "\\" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(next++);
    }
    HKEY raw_ = nullptr;
};

// For store tests written against a factory. Further stores on the same key:
// RegistrySettingsStore(scratch->keyPath()).
inline std::unique_ptr<ScratchRegistryStore> makeScratchRegistryStore() {
    return std::make_unique<ScratchRegistryStore>();
}

}  // namespace kelvari
