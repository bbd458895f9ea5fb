#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/settings/reg_file_store.h"
#include "platform/settings/regedit_format.h"

namespace kelvari {
namespace {

// What the replacement's temporary file adds to the settings file's name, before mkstemp's six
// characters.
constexpr const char* kTemporaryMark = ".new-";

std::string errorText(int err) { return std::strerror(err); }

class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

// Why a file operation failed, already worded for the user.
using Failure = SettingsFileFailure;

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

struct Owner {
    uid_t uid;
    gid_t gid;
};

// Run as root on a user's settings (sudo -E keeps their XDG_CONFIG_HOME), what we create in
// their folder must stay theirs: a root-owned folder, lock or file would lock them out of
// their own settings. Whom to give it to, or none (not root, or root's own folder).
std::optional<Owner> ownerForNewEntries(const std::string& dir) {
    struct stat st {};
    if (::geteuid() != 0 || ::stat(dir.c_str(), &st) != 0 || st.st_uid == 0) return std::nullopt;
    return Owner{st.st_uid, st.st_gid};
}

// A folder on the way to the settings that is a symbolic link is followed only when the link and
// the folder it leads to are the running user's (their own dotfile links), or the link is
// root's (the system's own layout, which no user can change). Otherwise a user's link could make
// root (sudo -E keeps XDG_CONFIG_HOME) create the settings and their lock in a folder of root's,
// or one user write into another's folder. Parts that do not exist yet are created as folders.
void checkLinksOnTheWay(const std::string& dir) {
    const uid_t me = ::geteuid();
    std::string prefix;
    size_t start = 0;
    while (start < dir.size()) {
        size_t end = dir.find('/', start);
        if (end == std::string::npos) end = dir.size();
        if (end > start) {
            prefix += (prefix.empty() && dir[0] != '/' ? "" : "/") + dir.substr(start, end - start);
            struct stat link {};
            if (::lstat(prefix.c_str(), &link) != 0) {
                // Not there yet, or a file in the way: makeFolders() creates or names it.
                if (errno == ENOENT || errno == ENOTDIR) return;
                throw Failure{prefix + ": " + errorText(errno)};
            }
            if (S_ISLNK(link.st_mode) && link.st_uid != 0) {
                const auto foreign = [&](const char* through, uid_t owner) {
                    return Failure{prefix + ": the settings folder is reached through " + through +
                                   " of another user (uid " + std::to_string(owner) +
                                   "), so it is not used and nothing is written"};
                };
                if (link.st_uid != me) throw foreign("a symbolic link", link.st_uid);
                struct stat target {};
                if (::stat(prefix.c_str(), &target) != 0)
                    throw Failure{prefix +
                                  ": the symbolic link on the way to the settings folder leads to "
                                  "no folder: " +
                                  errorText(errno)};
                if (target.st_uid != me)
                    throw foreign("a symbolic link to a folder", target.st_uid);
            }
        }
        start = end + 1;
    }
}

// Like mkdir -p; folders we create are 0700 whatever the umask.
void makeFolders(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return;
        throw Failure{dir + ": not a folder"};
    }
    // ENOTDIR: a parent is in the way; the parent's check below names it.
    if (errno != ENOENT && errno != ENOTDIR) throw Failure{dir + ": " + errorText(errno)};
    std::string parent = folderOf(dir);
    if (parent != dir) makeFolders(parent);
    if (::mkdir(dir.c_str(), 0700) != 0) {
        if (errno == EEXIST) return;
        throw Failure{dir + ": cannot create the folder: " + errorText(errno)};
    }
    // Through the folder itself, not its name: whoever owns the parent could put a link there.
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid() || ::fchmod(fd.get(), 0700) != 0)
        throw Failure{dir + ": cannot set the folder's permissions: " + errorText(errno)};
    if (const auto owner = ownerForNewEntries(parent);
        owner && ::fchown(fd.get(), owner->uid, owner->gid) != 0)
        throw Failure{dir + ": cannot give the folder to its owner: " + errorText(errno)};
}

Fd lockBeside(const std::string& path) {
    const std::string lockPath = path + ".lock";
    // Only a lock file we create ourselves is given an owner and permissions.
    Fd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.valid()) {
        const auto owner = ownerForNewEntries(folderOf(path));
        if (::fchmod(fd.get(), 0600) != 0 ||
            (owner && ::fchown(fd.get(), owner->uid, owner->gid) != 0))
            throw Failure{lockPath + ": cannot set up the lock file: " + errorText(errno)};
    } else if (errno == EEXIST) {
        fd = Fd(::open(lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!fd.valid()) throw Failure{lockPath + ": cannot open the lock file: " + errorText(errno)};
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) throw Failure{lockPath + ": cannot lock: " + errorText(errno)};
    }
    return fd;
}

// A bigger file is reported, like any file we cannot use, and left alone.
std::string tooLarge(const std::string& path) {
    return path + ": too large for a settings file (more than " +
           std::to_string(regedit::kMaxFileBytes >> 20) + " MiB)";
}

}  // namespace

std::optional<SettingsFileContents> readSettingsFile(const std::string& path) {
    checkLinksOnTheWay(folderOf(path));
    // O_NONBLOCK: a FIFO put in the file's place must not hang us; it is refused below.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        if (errno == ELOOP) throw Failure{path + ": is a symbolic link, which is not followed"};
        throw Failure{path + ": cannot read: " + errorText(errno)};
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw Failure{path + ": cannot read: " + errorText(errno)};
    if (!S_ISREG(st.st_mode)) throw Failure{path + ": not a regular file"};
    if (uint64_t(st.st_size) > regedit::kMaxFileBytes) throw Failure{tooLarge(path)};
    // Read straight into a string of the file's size: no growing copies of a large file.
    std::string bytes(size_t(st.st_size), '\0');
    size_t got = 0;
    while (true) {
        // One byte more than the file had: a file that grew is seen.
        if (got == bytes.size()) bytes.resize(got + std::max<size_t>(got / 8, 4096));
        ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Failure{path + ": cannot read: " + errorText(errno)};
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
        if (got > regedit::kMaxFileBytes) throw Failure{tooLarge(path)};
    }
    bytes.resize(got);
    return SettingsFileContents{std::move(bytes), uint32_t(st.st_uid),
                                uint32_t(st.st_mode & 07777)};
}

namespace {

void writeAll(FileReplacementCalls& calls, int fd, std::string_view bytes,
              const std::string& path) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = calls.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Failure{path + ": cannot write the new file: " + errorText(errno)};
        }
        done += static_cast<size_t>(n);
    }
}

// The file is either the old one or the new one, whatever happens, and the new one is on disk
// when this returns. The document's pieces are written one after the other: a large file is
// never put together in memory a second time.
void replaceFile(FileReplacementCalls& calls, const std::string& path,
                 const regedit::Document& doc) {
    const std::string dir = folderOf(path);
    std::string tmp = path + kTemporaryMark + "XXXXXX";
    Fd fd(calls.createTemporary(tmp));
    if (!fd.valid()) throw Failure{dir + ": cannot create a temporary file: " + errorText(errno)};
    try {
        if (::fchmod(fd.get(), 0600) != 0)
            throw Failure{tmp + ": cannot set the file's permissions: " + errorText(errno)};
        // Run as root on a user's settings (sudo -E), keep the file the user's: a root-owned
        // 0600 file would lock the user out of their own settings. A first file goes to the
        // folder's owner.
        struct stat old {};
        std::optional<Owner> owner;
        if (::geteuid() == 0 && ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
            if (old.st_uid != 0) owner = Owner{old.st_uid, old.st_gid};
        } else {
            owner = ownerForNewEntries(dir);
        }
        if (owner && ::fchown(fd.get(), owner->uid, owner->gid) != 0)
            throw Failure{tmp + ": cannot keep the file's owner: " + errorText(errno)};
        doc.formatInto([&](std::string_view piece) { writeAll(calls, fd.get(), piece, path); });
        if (calls.fsync(fd.get()) != 0)
            throw Failure{path + ": cannot write the new file: " + errorText(errno)};
        if (calls.close(fd.release()) != 0)
            throw Failure{path + ": cannot write the new file: " + errorText(errno)};
        if (calls.rename(tmp, path) != 0)
            throw Failure{path + ": cannot replace the file: " + errorText(errno)};
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
    Fd dirFd(calls.openFolder(dir));
    if (!dirFd.valid() || calls.fsync(dirFd.get()) != 0)
        throw Failure{dir + ": the new file may not be on disk yet: " + errorText(errno)};
}

// A commit killed between creating its temporary file and the rename leaves that file behind.
// Under the lock no commit is under way, so a regular file of ours named exactly as
// replaceFile() names them is such a leftover. Removing one is tidying only: a leftover that
// cannot be removed costs the user nothing, so it does not fail the group.
void removeLeftoverTemporaries(const std::string& path) {
    const std::string dir = folderOf(path);
    // Only names of our own making: a user's kelvari.reg.backup is no leftover.
    const std::string prefix = path.substr(path.rfind('/') + 1) + kTemporaryMark;
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat folder {};
    if (!dirFd.valid() || ::fstat(dirFd.get(), &folder) != 0) return;
    DIR* entries = ::fdopendir(::dup(dirFd.get()));
    if (!entries) return;
    std::vector<std::string> leftovers;
    while (const dirent* e = ::readdir(entries)) {
        const std::string_view name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) continue;
        const std::string_view suffix = name.substr(prefix.size());
        if (!std::all_of(suffix.begin(), suffix.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            }))
            continue;
        leftovers.emplace_back(name);
    }
    ::closedir(entries);
    const uid_t me = ::geteuid();
    for (const std::string& name : leftovers) {
        struct stat st {};
        if (::fstatat(dirFd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Ours: made by us, or by root for the folder's owner (see replaceFile()).
        if (!S_ISREG(st.st_mode) || (st.st_uid != me && st.st_uid != folder.st_uid)) continue;
        ::unlinkat(dirFd.get(), name.c_str(), 0);
    }
}

class RegFileKey : public SettingsKey {
  public:
    RegFileKey(std::string path, std::shared_ptr<FileReplacementCalls> calls, Fd lock,
               regedit::Document doc, std::optional<std::string> refusal)
        : path_(std::move(path)),
          calls_(std::move(calls)),
          lock_(std::move(lock)),
          doc_(std::move(doc)),
          refusal_(std::move(refusal)) {}

    bool ValueExists(const std::string& name) override { return doc_.find(name) != nullptr; }

    int32_t ReadInteger(const std::string& name) override {
        const regedit::Value& v = get(name);
        if (v.kind != regedit::ValueKind::Dword) throw SettingsError(invalidDataTypeText(name));
        return static_cast<int32_t>(v.dword);
    }

    std::string ReadString(const std::string& name) override {
        const regedit::Value& v = get(name);
        if (v.kind != regedit::ValueKind::String) throw SettingsError(invalidDataTypeText(name));
        return v.text;
    }

    void WriteInteger(const std::string& name, int32_t value) override {
        checkWritable(name);
        if (doc_.set({name, regedit::ValueKind::Dword, static_cast<uint32_t>(value), {}}))
            touched(name);
    }

    void WriteString(const std::string& name, const std::string& value) override {
        checkWritable(name);
        if (doc_.set({name, regedit::ValueKind::String, 0, value})) touched(name);
    }

    void DeleteValue(const std::string& name) override {
        // A refused group cannot tell a missing value from one it may not see or change.
        checkWritable(name);
        if (!doc_.find(name)) return;
        doc_.remove(name);
        touched(name);
    }

    ~RegFileKey() override {
        // A large file's text goes back to the system with the group.
        const size_t bytes = doc_.textSize();
        doc_ = regedit::Document();
        giveBackSettingsText(bytes);
    }

    void commit() override {
        // Written only when a value changed: the same values again leave the file alone.
        if (!dirty_) return;
        try {
            replaceFile(*calls_, path_, doc_);
        } catch (const Failure& f) {
            throw SettingsError(failedToSetText(lastName_) + ": " + f.reason);
        }
        dirty_ = false;
    }

  private:
    const regedit::Value& get(const std::string& name) {
        const regedit::Value* v = doc_.find(name);
        if (!v) throw SettingsError(failedToGetText(name));
        return *v;
    }

    void checkWritable(const std::string& name) const {
        if (refusal_) throw SettingsError(failedToSetText(name) + ": " + *refusal_);
    }

    void touched(const std::string& name) {
        lastName_ = name;
        dirty_ = true;
    }

    std::string path_;
    std::shared_ptr<FileReplacementCalls> calls_;
    Fd lock_;  // held for the group's whole life; closing it unlocks
    regedit::Document doc_;
    std::optional<std::string> refusal_;  // why this group may not write
    std::string lastName_;
    bool dirty_ = false;
};

}  // namespace

void giveBackSettingsText(size_t textBytes) {
#ifdef __GLIBC__
    if (textBytes >= (size_t(1) << 20)) ::malloc_trim(0);
#else
    (void)textBytes;
#endif
}

int FileReplacementCalls::createTemporary(std::string& pathTemplate) {
    return ::mkostemp(pathTemplate.data(), O_CLOEXEC);
}
ssize_t FileReplacementCalls::write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}
int FileReplacementCalls::fsync(int fd) { return ::fsync(fd); }
int FileReplacementCalls::close(int fd) { return ::close(fd); }
int FileReplacementCalls::rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str());
}
int FileReplacementCalls::openFolder(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

RegFileStore::RegFileStore(std::string path, std::shared_ptr<FileReplacementCalls> calls)
    : path_(std::move(path)),
      calls_(calls ? std::move(calls) : std::make_shared<FileReplacementCalls>()) {}

std::string RegFileStore::defaultPath() {
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home && home[0]) {
            base = home;
        } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
            base = pw->pw_dir;
        }
        base += "/.config";
    }
    return base + "/kelvari/kelvari.reg";
}

std::unique_ptr<SettingsKey> RegFileStore::openKey() {
    std::optional<std::string> refusal;
    std::optional<std::string> problem;
    Fd lock;
    regedit::Document doc;
    try {
        checkLinksOnTheWay(folderOf(path_));
    } catch (const Failure& f) {
        // A folder we may not use is neither read nor written.
        problem = f.reason;
        refusal = f.reason;
    }
    if (!problem) {
        try {
            makeFolders(folderOf(path_));
            lock = lockBeside(path_);
            removeLeftoverTemporaries(path_);
        } catch (const Failure& f) {
            // Without the lock we still read (every replacement is atomic) but do not write.
            refusal = f.reason;
        }
        try {
            if (auto file = readSettingsFile(path_))
                doc = regedit::Document::parseTaking(std::move(file->bytes));
        } catch (const Failure& f) {
            problem = f.reason;
        } catch (const regedit::ParseError& e) {
            problem = path_ + " line " + std::to_string(e.line()) + ": " + e.what();
        }
        if (problem)
            refusal = "the settings file could not be read and is left as it is: " + *problem;
    }
    {
        std::lock_guard<std::mutex> guard(mutex_);
        problem_ = problem;
    }
    return std::make_unique<RegFileKey>(path_, calls_, std::move(lock), std::move(doc), refusal);
}

std::optional<std::string> RegFileStore::problem() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return problem_;
}

}  // namespace kelvari
