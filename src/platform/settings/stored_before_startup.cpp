/*
 * Judges only the facts handed in: root's 0644 passes, 0664 fails.
 */
#include "platform/settings/stored_before_startup.h"

namespace kelvari {

bool settingsFileTrusted(const FileFacts& file) {
    return file.exists && file.regular && file.owner == 0 && (file.mode & 022) == 0;
}

}  // namespace kelvari
