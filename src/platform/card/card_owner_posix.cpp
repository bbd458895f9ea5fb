// A card at a port is claimed by a lock on its file in the claim folder, which only root and
// the port group may write; a radio device by a lock on its node. Without the folder, the
// claim is a Unix socket bound to a name in the abstract namespace: every process on the
// machine (in this network namespace) sees the name, only one socket can hold it, and the
// kernel drops it with the last open descriptor, so a killed holder leaves nothing behind.
// The holder listens, so a second claimer learns who it is from the connection's credentials.
// Locks go with their last descriptor too.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/card/card_owner.h"
#include "platform/system/text_file.h"

namespace kelvari {

namespace {

socklen_t abstractAddress(const std::string& key, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path[0] stays 0: the abstract namespace. Keys are kept under its length.
    const size_t length = std::min(key.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, key.data(), length);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}

std::string programOf(long pid) {
    const auto comm = readTextFile("/proc/" + std::to_string(pid) + "/comm");
    return comm ? std::string(firstLine(*comm)) : std::string();
}

// Who holds the socket bound to the abstract name, found through the system's table of Unix
// sockets and the processes' descriptors; 0 when it cannot be told (another user's process,
// unless we are root).
long holderInTables(const std::string& key) {
    const std::string table = readTextFile("/proc/net/unix").value_or("");
    std::string inode;
    const std::string name = "@" + key;
    // "Num RefCount Protocol Flags Type St Inode Path"
    for (const std::string_view line : textLines(table)) {
        const auto fields = lineFields(line);
        // The listener (flags __SO_ACCEPTCON), not the connections queued on it, which show
        // the same name.
        if (fields.size() >= 8 && fields[7] == name && fields[3] == "00010000") {
            inode = fields[6];
            break;
        }
    }
    if (inode.empty()) return 0;
    const std::string target = "socket:[" + inode + "]";
    std::error_code ec;
    for (const auto& process : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = process.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code fdError;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code linkError;
            if (std::filesystem::read_symlink(fd.path(), linkError).string() == target)
                return std::stol(pid);
        }
    }
    return 0;
}

// Who listens on the name; 0 when it cannot be told (the holder has not started listening yet,
// or is another user's). A full queue (every refused probe stays in it, as the holder accepts
// none) is looked past in the system's tables.
long holderOf(const std::string& key, const sockaddr_un& address, socklen_t length) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return 0;
    long pid = 0;
    if (::connect(probe, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0)
            pid = credentials.pid;
    }
    ::close(probe);
    return pid > 0 ? pid : holderInTables(key);
}

// The process holding the flock on the file st describes, from the system's table of locks;
// 0 when it is not there.
long fileLockHolder(const struct stat& st) {
    const std::string locks = readTextFile("/proc/locks").value_or("");
    char node[64];
    std::snprintf(node, sizeof node, "%02x:%02x:%llu", ::major(st.st_dev), ::minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    // "1: FLOCK  ADVISORY  WRITE 1234 00:05:678 0 EOF"; waiters have "->" after the number.
    for (const std::string_view line : textLines(locks)) {
        const auto fields = lineFields(line);
        if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[5] == node)
            return std::atol(std::string(fields[4]).c_str());
    }
    return 0;
}

// The holder's user when it is not ours, for the message.
std::string otherUserOf(long pid) {
    struct stat st {};
    if (pid <= 0 || ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0 ||
        st.st_uid == ::geteuid())
        return {};
    if (const passwd* user = ::getpwuid(st.st_uid)) return user->pw_name;
    return std::to_string(st.st_uid);
}

std::string userName(uid_t uid) {
    if (const passwd* user = ::getpwuid(uid)) return user->pw_name;
    return std::to_string(uid);
}

std::string groupName(gid_t gid) {
    if (const group* entry = ::getgrgid(gid)) return entry->gr_name;
    return std::to_string(gid);
}

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

// Why the folder cannot hold claims; empty when it can.
std::string folderFault(const struct stat& st, const ClaimFolder& folder) {
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != folder.owner)
        return "it belongs to user " + userName(st.st_uid) + ", not " + userName(folder.owner);
    if (st.st_mode & S_IWOTH) return "every user may write it (mode " + modeText(st.st_mode) + ")";
    return {};
}

// Why a file in the folder is no claim file: every claimer (the port group) must be able to
// open it, no one else, and it must be in the folder only.
std::string fileFault(const struct stat& st, const struct stat& folder) {
    if (!S_ISREG(st.st_mode)) return "it is not a plain file";
    if (st.st_nlink != 1) return "it has other names outside the folder (hard links)";
    if (st.st_gid != folder.st_gid)
        return "its group is " + groupName(st.st_gid) + ", not the folder's " +
               groupName(folder.st_gid) + " (owner " + userName(st.st_uid) + ")";
    if (!(st.st_mode & S_IRGRP))
        return "the group may not open it (mode " + modeText(st.st_mode) + ", owner " +
               userName(st.st_uid) + ")";
    if (st.st_mode & S_IRWXO)
        return "every user may open it (mode " + modeText(st.st_mode) + ", owner " +
               userName(st.st_uid) + ")";
    return {};
}

[[noreturn]] void cannotClaim(const CardName& card, const std::string& why) {
    throw std::runtime_error("cannot claim " + card.description + ": " + why);
}

// Whose is the lock on fd, for the message.
[[noreturn]] void lockedByAnother(const CardName& card, int fd) {
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    const long pid = known ? fileLockHolder(st) : 0;
    throw CardInUse(card, pid, pid > 0 ? programOf(pid) : std::string(), otherUserOf(pid));
}

// Takes the lock on fd, or throws naming its holder.
void lockOrThrow(const CardName& card, int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
    const int error = errno;
    if (error == EWOULDBLOCK) lockedByAnother(card, fd);
    ::close(fd);
    cannotClaim(card, std::strerror(error));
}

// The locked descriptor of the card's file in the folder (dir), which is whole. A file that is
// not a claim file is replaced, one claimer at a time (the lock on the folder itself), and
// notice says so; a claim file is never removed, so a lock once taken on the file the name
// leads to stays the claim.
int lockInFolder(const CardName& card, int dir, const struct stat& folder, const std::string& path,
                 std::string& notice) {
    const int flags = O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    const auto sameFile = [&](int fd) {
        struct stat open {
        }, named{};
        return ::fstat(fd, &open) == 0 &&
               ::fstatat(dir, card.file.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
               open.st_dev == named.st_dev && open.st_ino == named.st_ino;
    };
    // What is wrong with the name as it is: "" for a claim file (fd then holds it open), "-"
    // when there is nothing under the name.
    const auto look = [&](int& fd) -> std::string {
        fd = ::openat(dir, card.file.c_str(), flags);
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) != 0) cannotClaim(card, path + ": " + std::strerror(errno));
            std::string fault = fileFault(st, folder);
            if (!fault.empty()) {
                ::close(fd);
                fd = -1;
            }
            return fault;
        }
        const int error = errno;
        if (error == ENOENT) return "-";
        if (error == ELOOP) return "it is a symbolic link";
        struct stat st {};
        if (error == EACCES && ::fstatat(dir, card.file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            std::string fault = fileFault(st, folder);
            if (!fault.empty()) return fault;
        }
        cannotClaim(card, path + ": " + std::strerror(error));
    };
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = -1;
        if (look(fd).empty()) {
            lockOrThrow(card, fd);
            if (sameFile(fd)) return fd;
            ::close(fd);  // replaced by the administrator meanwhile: the new one is the claim
            continue;
        }
        // Blocks only while another claimer replaces or creates a file, a moment.
        if (::flock(dir, LOCK_EX) != 0) cannotClaim(card, path + ": " + std::strerror(errno));
        struct FolderUnlock {
            int dir;
            ~FolderUnlock() { ::flock(dir, LOCK_UN); }
        } unlock{dir};
        const std::string fault = look(fd);
        if (fault.empty()) {  // another claimer made it meanwhile
            ::close(fd);
            continue;
        }
        if (fault != "-") {
            if (::unlinkat(dir, card.file.c_str(), 0) != 0 &&
                (errno != EISDIR || ::unlinkat(dir, card.file.c_str(), AT_REMOVEDIR) != 0))
                cannotClaim(card, path + " is no claim file (" + fault +
                                      ") and cannot be removed: " + std::strerror(errno));
            notice = path + " was no claim file (" + fault + "): it was replaced";
        }
        fd = ::openat(dir, card.file.c_str(), flags | O_CREAT | O_EXCL, 0640);
        if (fd < 0) cannotClaim(card, path + ": " + std::strerror(errno));
        // The folder's group, whatever this process's group and umask: every claimer may open
        // it, no one else.
        if (::fchown(fd, uid_t(-1), folder.st_gid) != 0 || ::fchmod(fd, 0640) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlinkat(dir, card.file.c_str(), 0);
            cannotClaim(card, path + ": " + std::strerror(error));
        }
        lockOrThrow(card, fd);
        return fd;
    }
    cannotClaim(card, path + " keeps being replaced");
}

}  // namespace

CardClaim claimFile(const std::string& path, const CardName& card) {
    // Close-on-exec, as the other claims: programs we start do not hold it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENODEV || error == ENXIO) return {};
        throw std::runtime_error("cannot claim " + card.description + ": " + std::strerror(error));
    }
    lockOrThrow(card, fd);
    CardClaim claim;
    claim.handle_ = fd;
    claim.onFile_ = true;
    return claim;
}

bool CardClaim::coversFile(const std::string& path) const {
    if (!held() || !onFile_) return true;
    struct stat locked {
    }, named{};
    if (::stat(path.c_str(), &named) != 0) return true;
    return ::fstat(int(handle_), &locked) == 0 && locked.st_dev == named.st_dev &&
           locked.st_ino == named.st_ino;
}

CardClaim claimCard(const CardName& card) { return claimCard(card, ClaimFolder{}); }

CardClaim claimCard(const CardName& card, const ClaimFolder& folder) {
    std::string notice;
    if (!card.file.empty()) {
        const int dir =
            ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        const int error = errno;
        struct stat st {};
        std::string fault;
        if (dir >= 0) {
            if (::fstat(dir, &st) != 0) fault = std::strerror(errno);
            if (fault.empty()) fault = folderFault(st, folder);
            if (fault.empty()) {
                try {
                    CardClaim claim;
                    claim.handle_ =
                        lockInFolder(card, dir, st, folder.path + "/" + card.file, claim.notice_);
                    ::close(dir);
                    return claim;
                } catch (...) {
                    ::close(dir);
                    throw;
                }
            }
            ::close(dir);
        } else if (error == EACCES) {
            std::string who = "root and the port group";
            if (::stat(folder.path.c_str(), &st) == 0)
                who = "root and the group " + groupName(st.st_gid);
            cannotClaim(card, "only " + who + " may claim cards (" + folder.path + ": " +
                                  std::strerror(error) + ")");
        } else if (error == ELOOP || error == ENOTDIR) {
            fault = "it is not a folder";
        } else if (error != ENOENT) {
            cannotClaim(card, folder.path + ": " + std::strerror(error));
        }
        // A build tree has no folder; one anyone could have made holds no claim of ours.
        if (!fault.empty())
            notice = folder.path + " was ignored (" + fault + "): " + card.description +
                     " is claimed under a name any user could take";
    }
    sockaddr_un address;
    const socklen_t length = abstractAddress(card.key, address);
    // Close-on-exec: a browser the program starts must not go on holding the card.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("cannot claim " + card.description + ": " + std::strerror(errno));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EADDRINUSE) {
            const long pid = holderOf(card.key, address, length);
            throw CardInUse(card, pid, pid > 0 ? programOf(pid) : std::string());
        }
        throw std::runtime_error("cannot claim " + card.description + ": " + std::strerror(error));
    }
    // The queue only serves the probes above; nobody accepts them, they end with their prober.
    ::listen(fd, SOMAXCONN);
    CardClaim claim;
    claim.handle_ = fd;
    claim.notice_ = std::move(notice);
    return claim;
}

void CardClaim::release() {
    if (handle_ != kNone) ::close(int(handle_));
    handle_ = kNone;
}

}  // namespace kelvari
