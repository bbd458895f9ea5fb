#pragma once
// The settings on Linux: one REGEDIT4 text file, by default
// $XDG_CONFIG_HOME/kelvari/kelvari.reg (XDG_CONFIG_HOME defaulting to ~/.config).
//
// A key object is one group. openKey() takes an exclusive lock (flock on kelvari.reg.lock beside
// the file) that is held until the key object is destroyed, reads the file as it is on disk then
// and works on it in memory; temporary files left by commits that were killed are removed then.
// commit() replaces the whole file atomically and durably (a mkstemp file in the same folder,
// fsync, rename over, fsync the folder). So two running programs never lose each other's values,
// and a group that is not committed, or whose commit fails, leaves the file as it was. Groups
// nest in no thread: a second openKey() while a key is alive waits for it.
//
// A file a group read is remembered while it stays as it was (same file, size and times): the
// next group reads it again only once it changed. Its text is then given back to the system; the
// bytes outside our key are copied by the kernel from the old file into the new one.
//
// After writeLater(), commit() hands the new file to a thread of the store's and returns at
// once; the lock is held until it is written. Groups meanwhile read and change the newest
// version, and the versions that pile up while one is written are written as one. A kill then
// loses at most the last changes, never the file: each replacement is the same atomic one.
//
// A folder on the way reached through a symbolic link is used only when the link and the folder
// it leads to are the running user's, or the link is root's; otherwise nothing is read or
// written there.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/settings/settings_store.h"

namespace kelvari {

// Why the settings file cannot be used, already worded for the user.
struct SettingsFileFailure {
    std::string reason;
};

// The settings file's bytes and the owner and permission bits of the file they came from.
struct SettingsFileContents {
    std::string bytes;
    uint32_t owner = 0;
    uint32_t mode = 0;
};

// Reads the file through one descriptor, following no link and waiting on no FIFO; none when
// there is no file. Anything but a regular file of at most regedit::kMaxFileBytes, or a folder
// reached through a link that is not the running user's own, throws SettingsFileFailure.
std::optional<SettingsFileContents> readSettingsFile(const std::string& path);

// Once the text of a large settings file (a megabyte or more) has been dropped: hands the
// memory back to the system, where the allocator would keep megabytes for later.
void giveBackSettingsText(size_t textBytes);

// The calls a commit makes to replace the file, one virtual each so a test can record their
// order: the new file's data must be on disk before it takes the old one's name, and the
// folder synced after. Each returns what the system call of its name returns.
class FileReplacementCalls {
  public:
    virtual ~FileReplacementCalls() = default;
    // mkostemp on a template ending in XXXXXX, which it fills in.
    virtual int createTemporary(std::string& pathTemplate);
    virtual ssize_t write(int fd, const void* data, size_t size);
    // copy_file_range from `from` at `offset` to the end of `to`.
    virtual ssize_t copyRange(int from, off_t offset, int to, size_t size);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int rename(const std::string& from, const std::string& to);
    // A descriptor of the folder, for its fsync.
    virtual int openFolder(const std::string& path);
};

class RegFileStore : public SettingsStore {
  public:
    explicit RegFileStore(std::string path, std::shared_ptr<FileReplacementCalls> calls = nullptr);
    // Writes what was handed over first.
    ~RegFileStore() override;

    // $XDG_CONFIG_HOME/kelvari/kelvari.reg; XDG_CONFIG_HOME unset, empty or relative means
    // $HOME/.config.
    static std::string defaultPath();

    std::unique_ptr<SettingsKey> openKey() override;
    std::string location() const override;
    std::optional<std::string> problem() const override;
    void writeLater(std::function<void(const std::string& error)> failed) override;
    void flush() override;

    struct State;

  private:
    std::unique_ptr<SettingsKey> openFileKey(bool later);
    std::shared_ptr<State> state_;
};

}  // namespace kelvari
