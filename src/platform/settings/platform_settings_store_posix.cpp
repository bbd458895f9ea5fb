/*
 * Keeps the settings in a text file at its default path.
 */
#include "platform/settings/reg_file_store.h"

namespace kelvari {

std::unique_ptr<SettingsStore> makePlatformSettingsStore() {
    return std::make_unique<RegFileStore>(RegFileStore::defaultPath());
}

}  // namespace kelvari
