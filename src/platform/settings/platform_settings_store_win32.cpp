/*
 * Keeps the settings in the Windows registry, with no path needed.
 */
#include "platform/settings/registry_store_win32.h"

namespace kelvari {

std::unique_ptr<SettingsStore> makePlatformSettingsStore() {
    return std::make_unique<RegistrySettingsStore>();
}

}  // namespace kelvari
