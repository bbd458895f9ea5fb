// The claim is a Unix socket bound to a name in the abstract namespace: every process on the
// machine (in this network namespace) sees the name, only one socket can hold it, and the
// kernel drops it with the last open descriptor, so a killed holder leaves nothing behind.
// The holder listens, so a second claimer learns who it is from the connection's credentials.
#include <fcntl.h>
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

}  // namespace

CardClaim claimFile(const std::string& path, const CardName& card) {
    // Close-on-exec, as the other claims: programs we start do not hold it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENODEV || error == ENXIO) return {};
        throw std::runtime_error("cannot claim " + card.description + ": " + std::strerror(error));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        struct stat st {};
        const bool known = ::fstat(fd, &st) == 0;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            const long pid = known ? fileLockHolder(st) : 0;
            throw CardInUse(card, pid, pid > 0 ? programOf(pid) : std::string(), otherUserOf(pid));
        }
        throw std::runtime_error("cannot claim " + card.description + ": " + std::strerror(error));
    }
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

CardClaim claimCard(const CardName& card) {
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
    return claim;
}

void CardClaim::release() {
    if (handle_ != kNone) ::close(int(handle_));
    handle_ = kNone;
}

}  // namespace kelvari
