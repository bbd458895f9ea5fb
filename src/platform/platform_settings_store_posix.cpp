// Placeholder until the settings file is built: settings live in memory only.
#include "platform/memory_settings_store.h"

namespace kelvari {

std::unique_ptr<SettingsStore> makePlatformSettingsStore() {
    return std::make_unique<MemorySettingsStore>();
}

}  // namespace kelvari
