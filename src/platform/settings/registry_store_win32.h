#pragma once
// The settings in the current user's registry, the store the program uses on Windows.
#include <windows.h>

#include <string>

#include "platform/settings/settings_store.h"

namespace kelvari {

class RegistrySettingsStore : public SettingsStore {
  public:
    // Tests pass a key of their own so the user's settings are never touched.
    explicit RegistrySettingsStore(std::string keyPath = std::string(kSettingsSubkeyPath),
                                   HKEY root = HKEY_CURRENT_USER);

    std::unique_ptr<SettingsKey> openKey() override;
    std::string location() const override;

    const std::string& keyPath() const { return keyPath_; }
    HKEY root() const { return root_; }

  private:
    std::string keyPath_;
    HKEY root_;
};

}  // namespace kelvari
