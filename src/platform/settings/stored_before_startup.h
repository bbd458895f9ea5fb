#pragma once
// What start-up needs from the settings file before the store is opened (before Qt, before any
// port right is taken): the stored card, the stored port and whether the file vouches for the
// port. One read of the file and one parse give all three.
#include <cstdint>
#include <optional>
#include <string>

namespace kelvari {

// What the trust rule looks at in the settings file (taken with lstat: a symlink is not followed).
struct FileFacts {
    bool exists = false;
    bool regular = false;  // a plain file, not a symlink or anything else
    uint32_t owner = 0;    // user id
    uint32_t mode = 0;     // permission bits
};

// Root's own file: a plain file owned by root that neither its group nor others may write.
bool settingsFileTrusted(const FileFacts& file);

#ifndef _WIN32
// The port and the trust come from one open file: judging the path apart from the read would
// let whoever owns the folder show root one file and have it read another.
struct StoredBeforeStartup {
    std::optional<int32_t> card;   // FMSystem
    std::optional<uint16_t> port;  // FMRadioPort, low 16 bits
    bool portTrusted = false;
};
// None of them when there is no file, or one that cannot be read: start-up reads it again
// through the store and reports it there.
StoredBeforeStartup readStoredBeforeStartup(const std::string& path);
#endif

}  // namespace kelvari
