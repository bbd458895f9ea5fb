#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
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

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           sameTime(a.st_mtim, b.st_mtim) && sameTime(a.st_ctim, b.st_ctim);
}

// File times come from a clock that moves in ticks: a change in the tick of the last one would
// leave them as they are. Once that tick is over, any later change shows in them.
bool timesSettled(const struct stat& st) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const auto before = [&now](const timespec& t) {
        return t.tv_sec < now.tv_sec || (t.tv_sec == now.tv_sec && t.tv_nsec < now.tv_nsec);
    };
    return before(st.st_mtim) && before(st.st_ctim);
}

// Memory of our own for a file's bytes, given back whole when it goes (no allocator keeps it).
struct ReadBuffer {
    explicit ReadBuffer(size_t size) : size(size) {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data = static_cast<char*>(p);
    }
    ~ReadBuffer() { ::munmap(data, size); }
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
    char* data;
    size_t size;
    std::string_view view;
};

// The settings file a document was read from, kept open: the bytes outside our key are copied
// from it, and it tells whether the file is still what was read.
struct SourceFile {
    ~SourceFile() {
        if (map) ::munmap(map, size);
    }
    Fd fd;
    struct stat st {};
    void* map = nullptr;  // read only; a document's text once parsed, never touched here
    size_t size = 0;
    std::string_view view;
};

// Opens the file as readSettingsFile() does; none when there is no file.
std::shared_ptr<SourceFile> openSourceFile(const std::string& path) {
    checkLinksOnTheWay(folderOf(path));
    auto source = std::make_shared<SourceFile>();
    source->fd = Fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!source->fd.valid()) {
        if (errno == ENOENT || errno == ENOTDIR) return nullptr;
        if (errno == ELOOP) throw Failure{path + ": is a symbolic link, which is not followed"};
        throw Failure{path + ": cannot read: " + errorText(errno)};
    }
    if (::fstat(source->fd.get(), &source->st) != 0)
        throw Failure{path + ": cannot read: " + errorText(errno)};
    if (!S_ISREG(source->st.st_mode)) throw Failure{path + ": not a regular file"};
    if (uint64_t(source->st.st_size) > regedit::kMaxFileBytes) throw Failure{tooLarge(path)};
    return source;
}

// Reads and parses the file. A file whose bytes outside our key are kept as they are is read
// through a small buffer: the document's text is then a mapping of the file that nothing reads
// (the kernel copies those bytes when the file is written), so none of the file stays in our
// memory, and `remembered` says whether later groups may take the document for the file as long
// as it looks the same. Any other file is read whole into memory of its own, given back with
// the document.
regedit::Document parseSource(const std::string& path,
                              const std::shared_ptr<SourceFile>& sourceFile, bool& remembered) {
    SourceFile& source = *sourceFile;
    remembered = false;
    const size_t size = size_t(source.st.st_size);
    const auto readAt = [&](char* into, size_t count, size_t offset) {
        while (true) {
            ssize_t n = ::pread(source.fd.get(), into, count, off_t(offset));
            if (n >= 0) return size_t(n);
            if (errno != EINTR) throw Failure{path + ": cannot read: " + errorText(errno)};
        }
    };
    if (size > 0) {
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, source.fd.get(), 0);
        if (map != MAP_FAILED) {
            source.map = map;
            source.size = size;
            source.view = std::string_view(static_cast<const char*>(map), size);
            size_t offset = 0;
            std::optional<regedit::Document> doc = regedit::Document::parseStreamed(
                std::shared_ptr<const std::string_view>(sourceFile, &source.view),
                [&](char* into, size_t count) {
                    const size_t n = readAt(into, count, offset);
                    offset += n;
                    return n;
                });
            struct stat after {};
            if (doc && ::fstat(source.fd.get(), &after) == 0 && sameFile(after, source.st)) {
                remembered = timesSettled(source.st);
                return std::move(*doc);
            }
            ::munmap(source.map, source.size);
            source.map = nullptr;
            source.size = 0;
            source.view = {};
        }
    }
    // One byte more than the file had: a file that grew meanwhile is seen.
    auto buffer = std::make_shared<ReadBuffer>(size + 1);
    size_t got = 0;
    while (got < buffer->size) {
        const size_t n = readAt(buffer->data + got, buffer->size - got, got);
        if (n == 0) break;
        got += n;
    }
    if (got > size) {
        // It grew while read: read as it is now.
        SettingsFileContents now = readSettingsFile(path).value_or(SettingsFileContents{});
        return regedit::Document::parseTaking(std::move(now.bytes));
    }
    buffer->view = std::string_view(buffer->data, got);
    return regedit::Document::parseShared(
        std::shared_ptr<const std::string_view>(buffer, &buffer->view));
}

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

// The document's pieces in few system calls: our key's short lines gathered, and a piece that
// is a range of the source file copied from that file by the kernel, never through our memory
// (the mapping is never read here: a file cut short behind our back would end us with SIGBUS).
class PieceWriter {
  public:
    PieceWriter(FileReplacementCalls& calls, int fd, const SourceFile* source,
                const std::string& path)
        : calls_(calls), fd_(fd), source_(source && source->map ? source : nullptr), path_(path) {}

    void add(std::string_view piece) {
        if (source_ && !piece.empty() && piece.data() >= source_->view.data() &&
            piece.data() + piece.size() <= source_->view.data() + source_->view.size()) {
            flush();
            copy(off_t(piece.data() - source_->view.data()), piece);
            return;
        }
        gathered_ += piece;
        if (gathered_.size() >= kGatherAtMost) flush();
    }

    void flush() {
        writeAll(calls_, fd_, gathered_, path_);
        gathered_.clear();
    }

  private:
    static constexpr size_t kGatherAtMost = 64 * 1024;

    void copy(off_t offset, std::string_view piece) {
        size_t done = 0;
        while (copying_ && done < piece.size()) {
            ssize_t n =
                calls_.copyRange(source_->fd.get(), offset + off_t(done), fd_, piece.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                          errno == EOPNOTSUPP || errno == EBADF)) {
                copying_ = false;  // a file system that cannot: written from the mapping
                break;
            }
            if (n < 0) throw Failure{path_ + ": cannot write the new file: " + errorText(errno)};
            if (n == 0)
                throw Failure{
                    path_ +
                    ": cannot write the new file: another program cut the file short meanwhile"};
            done += size_t(n);
        }
        writeAll(calls_, fd_, piece.substr(done), path_);
    }

    FileReplacementCalls& calls_;
    int fd_;
    const SourceFile* source_;
    const std::string& path_;
    std::string gathered_;
    bool copying_ = true;
};

// The file is either the old one or the new one, whatever happens, and the new one is on disk
// when this returns. The document's pieces are written one after the other: a large file is
// never put together in memory a second time.
void replaceFile(FileReplacementCalls& calls, const std::string& path, const regedit::Document& doc,
                 const SourceFile* source) {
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
        PieceWriter pieces(calls, fd.get(), source, path);
        doc.formatInto([&pieces](std::string_view piece) { pieces.add(piece); });
        pieces.flush();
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

// One version of the file to write: the document and the file its kept bytes come from.
struct Version {
    regedit::Document doc;
    std::shared_ptr<SourceFile> source;
    std::string lastName;  // for the error's text
};

}  // namespace

struct RegFileStore::State {
    State(std::string p, std::shared_ptr<FileReplacementCalls> c)
        : path(std::move(p)), calls(std::move(c)) {}

    // Writes the newest version handed over, as long as there is one; the lock goes once the
    // file is written and no group is open on it.
    void writeHandedOver();
    // The file as just written remembered, for the next group (the lock is still held).
    void rememberWritten(std::unique_lock<std::mutex>& guard);
    void releaseWhenIdle();

    const std::string path;
    const std::shared_ptr<FileReplacementCalls> calls;
    std::mutex mutex;
    std::optional<std::string> problem;
    // The file as last read, while it looks the same.
    struct Known {
        regedit::Document doc;
        std::shared_ptr<SourceFile> source;
    };
    std::optional<Known> known;

    // Writing later (writeLater()): the newest version and the lock kept for it.
    std::function<void(const std::string&)> failed;
    std::thread writer;
    std::condition_variable changed;
    std::optional<Version> latest;
    Fd heldLock;
    bool pending = false;  // latest is not written yet
    bool writing = false;
    bool groupOpen = false;
    bool stopping = false;
};

namespace {

class RegFileKey : public SettingsKey {
  public:
    RegFileKey(std::shared_ptr<RegFileStore::State> store, Fd lock, Version base,
               std::optional<std::string> refusal, bool counted)
        : store_(std::move(store)),
          lock_(std::move(lock)),
          doc_(std::move(base.doc)),
          source_(std::move(base.source)),
          refusal_(std::move(refusal)),
          counted_(counted) {}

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
        source_.reset();
        if (counted_) {
            std::lock_guard<std::mutex> guard(store_->mutex);
            store_->groupOpen = false;
            store_->releaseWhenIdle();
            store_->changed.notify_all();
        }
        lock_.reset();
        giveBackSettingsText(bytes);
    }

    void commit() override {
        // Written only when a value changed: the same values again leave the file alone.
        if (!dirty_) return;
        State& store = *store_;
        std::unique_lock<std::mutex> guard(store.mutex);
        // Whatever happens now, the file may no longer be what was read.
        store.known.reset();
        if (store.failed) {
            if (lock_.valid()) store.heldLock = std::move(lock_);
            store.latest = Version{doc_, source_, lastName_};
            store.pending = true;
            dirty_ = false;
            store.changed.notify_all();
            return;
        }
        guard.unlock();
        try {
            replaceFile(*store.calls, store.path, doc_, source_.get());
        } catch (const Failure& f) {
            throw SettingsError(failedToSetText(lastName_) + ": " + f.reason);
        }
        dirty_ = false;
    }

  private:
    using State = RegFileStore::State;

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

    std::shared_ptr<State> store_;
    Fd lock_;  // held for the group's whole life, unless the store holds it; closing unlocks
    regedit::Document doc_;
    std::shared_ptr<SourceFile> source_;
    std::optional<std::string> refusal_;  // why this group may not write
    bool counted_;                        // writing later: the store counts it as open
    std::string lastName_;
    bool dirty_ = false;
};

}  // namespace

void RegFileStore::State::releaseWhenIdle() {
    if (!pending && !writing && !groupOpen) {
        latest.reset();
        heldLock.reset();
    }
}

void RegFileStore::State::rememberWritten(std::unique_lock<std::mutex>& guard) {
    // Anything that goes wrong here leaves it to the next group to read the file and tell.
    guard.unlock();
    std::shared_ptr<SourceFile> source;
    try {
        source = openSourceFile(path);
    } catch (const std::exception&) {
    }
    guard.lock();
    if (!source) return;
    // Remembered only once its times can tell a later change: at most a tick's wait, cut short
    // by a new version to write.
    for (int i = 0; i < 20 && !pending && !stopping && !timesSettled(source->st); ++i)
        changed.wait_for(guard, std::chrono::milliseconds(1));
    if (pending || !timesSettled(source->st)) return;
    guard.unlock();
    std::optional<Known> fresh;
    try {
        bool remembered = false;
        regedit::Document doc = parseSource(path, source, remembered);
        if (remembered) fresh = Known{std::move(doc), std::move(source)};
    } catch (const std::exception&) {
    }
    guard.lock();
    if (!pending) known = std::move(fresh);
}

void RegFileStore::State::writeHandedOver() {
    std::unique_lock<std::mutex> guard(mutex);
    while (true) {
        changed.wait(guard, [this] { return pending || stopping; });
        if (!pending) return;
        Version version = *latest;
        pending = false;
        writing = true;
        guard.unlock();
        std::optional<std::string> error;
        try {
            replaceFile(*calls, path, version.doc, version.source.get());
        } catch (const Failure& f) {
            error = failedToSetText(version.lastName) + ": " + f.reason;
        } catch (const std::exception& e) {
            error = failedToSetText(version.lastName) + ": " + e.what();
        }
        version = Version{};
        if (error && failed) failed(*error);
        guard.lock();
        if (!error && !pending) rememberWritten(guard);
        // A version built on one that failed carries its changes too: it is written next. With
        // none, groups read the file as it is.
        if (error && !pending) latest.reset();
        writing = false;
        releaseWhenIdle();
        changed.notify_all();
    }
}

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
ssize_t FileReplacementCalls::copyRange(int from, off_t offset, int to, size_t size) {
    return ::copy_file_range(from, &offset, to, nullptr, size, 0);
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
    : state_(std::make_shared<State>(
          std::move(path), calls ? std::move(calls) : std::make_shared<FileReplacementCalls>())) {}

RegFileStore::~RegFileStore() {
    if (!state_->writer.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(state_->mutex);
        state_->stopping = true;
        state_->changed.notify_all();
    }
    // It writes what is pending before it ends.
    state_->writer.join();
}

std::string RegFileStore::location() const { return state_->path; }

void RegFileStore::writeLater(std::function<void(const std::string& error)> failed) {
    std::lock_guard<std::mutex> guard(state_->mutex);
    if (state_->writer.joinable()) return;
    state_->failed = failed ? std::move(failed) : [](const std::string&) {};
    state_->writer = std::thread([state = state_.get()] { state->writeHandedOver(); });
}

void RegFileStore::flush() {
    std::unique_lock<std::mutex> guard(state_->mutex);
    state_->changed.wait(guard, [this] { return !state_->pending && !state_->writing; });
}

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
    State& s = *state_;
    const bool later = [&] {
        std::unique_lock<std::mutex> guard(s.mutex);
        if (!s.failed) return false;
        s.changed.wait(guard, [&] { return !s.groupOpen; });
        s.groupOpen = true;
        return true;
    }();
    if (later) {
        std::lock_guard<std::mutex> guard(s.mutex);
        // The lock is ours while a version waits or is written: the newest one is the file.
        if (s.latest)
            return std::make_unique<RegFileKey>(state_, Fd(), *s.latest, std::nullopt, true);
    }
    try {
        return openFileKey(later);
    } catch (...) {
        if (later) {
            std::lock_guard<std::mutex> guard(s.mutex);
            s.groupOpen = false;
            s.changed.notify_all();
        }
        throw;
    }
}

std::unique_ptr<SettingsKey> RegFileStore::openFileKey(bool later) {
    State& s = *state_;
    std::optional<std::string> refusal;
    std::optional<std::string> problem;
    Fd lock;
    Version base;
    try {
        checkLinksOnTheWay(folderOf(s.path));
    } catch (const Failure& f) {
        // A folder we may not use is neither read nor written.
        problem = f.reason;
        refusal = f.reason;
    }
    if (!problem) {
        try {
            makeFolders(folderOf(s.path));
            lock = lockBeside(s.path);
            removeLeftoverTemporaries(s.path);
        } catch (const Failure& f) {
            // Without the lock we still read (every replacement is atomic) but do not write.
            refusal = f.reason;
        }
        try {
            std::optional<State::Known> known;
            {
                std::lock_guard<std::mutex> guard(s.mutex);
                known = s.known;
            }
            struct stat now {};
            if (known && ::lstat(s.path.c_str(), &now) == 0 && S_ISREG(now.st_mode) &&
                sameFile(now, known->source->st)) {
                base = Version{std::move(known->doc), std::move(known->source), {}};
            } else if (auto source = openSourceFile(s.path)) {
                bool remembered = false;
                base.doc = parseSource(s.path, source, remembered);
                base.source = std::move(source);
                std::lock_guard<std::mutex> guard(s.mutex);
                if (remembered) {
                    s.known = State::Known{base.doc, base.source};
                } else {
                    s.known.reset();
                }
            } else {
                std::lock_guard<std::mutex> guard(s.mutex);
                s.known.reset();
            }
        } catch (const Failure& f) {
            problem = f.reason;
        } catch (const regedit::ParseError& e) {
            problem = s.path + " line " + std::to_string(e.line()) + ": " + e.what();
        }
        if (problem) {
            base = Version{};
            refusal = "the settings file could not be read and is left as it is: " + *problem;
        }
    }
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        s.problem = problem;
    }
    return std::make_unique<RegFileKey>(state_, std::move(lock), std::move(base), refusal, later);
}

std::optional<std::string> RegFileStore::problem() const {
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->problem;
}

}  // namespace kelvari
