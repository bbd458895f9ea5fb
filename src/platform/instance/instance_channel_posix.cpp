#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/instance/instance_channel.h"

namespace kelvari {

namespace {

constexpr uint32_t kMaxArguments = uint32_t(kMaxHandedArguments);
constexpr uint32_t kMaxText = 64 * 1024;

// The same file under two spellings is one file: its folder resolved, when it exists.
std::string canonicalPath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) return path;
    const auto folder = std::filesystem::weakly_canonical(p.parent_path(), ec);
    return ec ? p.string() : (folder / p.filename()).string();
}

// The socket's address: its path in the channel's folder; 0 when the path is too long for one.
socklen_t channelAddress(const std::string& socketPath, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) return 0;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    return socklen_t(offsetof(sockaddr_un, sun_path) + socketPath.size() + 1);
}

// Whose channel it is: the user's own; for root on a user's settings (sudo -E), that user's.
uid_t channelUser(const std::string& settingsPath) {
    const uid_t self = ::geteuid();
    if (self != 0) return self;
    struct stat folder {};
    const std::string path = std::filesystem::path(settingsPath).parent_path().string();
    return ::stat(path.c_str(), &folder) == 0 ? folder.st_uid : self;
}

// A folder only `user` may write: theirs, a folder (not a link), no one else's rights.
std::string unfitFolder(const std::string& path, uid_t user) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
    if (st.st_uid != user) return path + " belongs to another user";
    if (st.st_mode & 022) return path + " may be written by other users";
    return {};
}

using Deadline = std::chrono::steady_clock::time_point;

// Waits for the descriptor until the deadline; false when it passed.
bool waitFor(int fd, short events, Deadline deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(left.count()));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

bool sendAll(int fd, const void* data, size_t size, Deadline deadline) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        if (!waitFor(fd, POLLOUT, deadline)) return false;
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool receiveAll(int fd, void* data, size_t size, Deadline deadline) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        if (!waitFor(fd, POLLIN, deadline)) return false;
        const ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool sendText(int fd, const std::string& text, Deadline deadline) {
    const uint32_t size = uint32_t(std::min<size_t>(text.size(), kMaxText));
    return sendAll(fd, &size, sizeof size, deadline) && sendAll(fd, text.data(), size, deadline);
}

bool receiveText(int fd, std::string& text, Deadline deadline) {
    uint32_t size = 0;
    if (!receiveAll(fd, &size, sizeof size, deadline) || size > kMaxText) return false;
    text.resize(size);
    return receiveAll(fd, text.data(), size, deadline);
}

// Whether the other end runs as our user; root may hand commands to anyone's program.
bool peerTrusted(int fd, bool rootToo) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == ::geteuid() || (rootToo && peer.uid == 0);
}

// Root started on a user's settings (sudo -E keeps XDG_CONFIG_HOME) hands over to that user's
// program: whose folder the settings are in is whose program may hold their channel.
bool ownerOfSettings(int fd, const std::string& settingsPath) {
    if (::geteuid() != 0) return false;
    ucred peer{};
    socklen_t size = sizeof peer;
    struct stat folder {};
    const std::string path = std::filesystem::path(settingsPath).parent_path().string();
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           ::stat(path.c_str(), &folder) == 0 && folder.st_uid == peer.uid;
}

// A lock on the whole lock file, of its open file description: the kernel drops it when the
// holder ends, and a start can see it without taking it (F_OFD_GETLK). True when taken, or for
// F_OFD_GETLK when someone holds it.
bool lockWhole(int fd, int command) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, command, &whole) != 0) return false;
    return command == F_OFD_SETLK || whole.l_type != F_UNLCK;
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::string instanceChannelName(const std::string& settingsPath) {
    // FNV-1a: the same in every build, so an older and a newer program find each other.
    uint64_t h = 0xcbf29ce484222325u;
    for (unsigned char c : canonicalPath(settingsPath)) h = (h ^ c) * 0x100000001b3u;
    char text[48];
    std::snprintf(text, sizeof text, "kelvari-instance-%016llx",
                  static_cast<unsigned long long>(h));
    return text;
}

std::string instanceChannelFolder(const std::string& settingsPath, bool create,
                                  std::string* problem) {
    const uid_t user = channelUser(settingsPath);
    const std::string uid = std::to_string(user);
    std::string why;
    if (user == ::geteuid()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime && runtime[0] == '/') {
            why = unfitFolder(runtime, user);
            if (why.empty()) return runtime;
        }
    }
    // The system's runtime folder for the user (for root on a user's settings: where that
    // user's program holds it), then a folder of the user's own in the temporary folder.
    const std::string theirs = "/run/user/" + uid;
    if (unfitFolder(theirs, user).empty()) return theirs;
    const char* temporary = std::getenv("TMPDIR");
    const std::string fallback =
        std::string(temporary && temporary[0] == '/' ? temporary : "/tmp") + "/kelvari-" + uid;
    if (create && user == ::geteuid()) ::mkdir(fallback.c_str(), 0700);
    const std::string unfit = unfitFolder(fallback, user);
    if (unfit.empty()) return fallback;
    if (problem) *problem = (why.empty() ? "" : why + "; ") + unfit;
    return {};
}

std::unique_ptr<InstanceChannel> InstanceChannel::claim(const std::string& settingsPath,
                                                        std::string* problem) {
    std::string why;
    const std::string folder = instanceChannelFolder(settingsPath, true, &why);
    if (folder.empty()) {
        if (problem)
            *problem =
                "one program per user is not kept, there is no folder of your own for its "
                "channel: " +
                why;
        return nullptr;
    }
    const std::string path = folder + "/" + instanceChannelName(settingsPath);
    // Whoever holds the lock holds the channel; a holder's end, however it ends, lets it go. A
    // holder that ends as asked removes the lock file: one locked after that is not the file
    // at the path any more, and is given up for a fresh one.
    const std::string lockPath = path + ".lock";
    int lock = -1;
    for (int attempt = 0; lock < 0 && attempt < 5; ++attempt) {
        lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lock < 0) {
            if (problem) *problem = "cannot hold the channel " + path + ": " + std::strerror(errno);
            return nullptr;
        }
        if (!lockWhole(lock, F_OFD_SETLK)) {
            ::close(lock);
            return nullptr;
        }
        struct stat locked {
        }, named{};
        if (::fstat(lock, &locked) != 0 || ::stat(lockPath.c_str(), &named) != 0 ||
            locked.st_ino != named.st_ino || locked.st_dev != named.st_dev) {
            ::close(lock);
            lock = -1;
        }
    }
    if (lock < 0) return nullptr;
    sockaddr_un address;
    const socklen_t length = channelAddress(path, address);
    if (length == 0) {
        if (problem) *problem = "the channel's path " + path + " is too long for a socket";
        return nullptr;
    }
    // Close-on-exec: programs we start must not keep the channel.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // What a killed holder left behind.
    ::unlink(path.c_str());
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        if (problem) *problem = "cannot hold the channel " + path + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        ::close(lock);
        return nullptr;
    }
    return std::unique_ptr<InstanceChannel>(new InstanceChannel(fd, lock, path));
}

InstanceChannel::~InstanceChannel() {
    // Still under the lock: no later holder's files are removed.
    ::unlink(path_.c_str());
    ::unlink((path_ + ".lock").c_str());
    ::close(fd_);
    ::close(lock_);
}

bool InstanceChannel::acceptStart(std::unique_ptr<PendingStart>& start) {
    start.reset();
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) return false;
    if (!peerTrusted(client, true)) {
        ::close(client);
        return true;
    }
    start.reset(new PendingStart(client));
    return true;
}

PendingStart::~PendingStart() { ::close(fd_); }

PendingStart::Read PendingStart::readAvailable() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        if (n <= 0) return Read::Drop;
        received_.append(buffer, size_t(n));
        // The most a line can take, with its sizes.
        if (received_.size() > sizeof(uint32_t) + kMaxArguments * (sizeof(uint32_t) + kMaxText))
            return Read::Drop;
    }
    // The count, then each argument as its size and its bytes.
    size_t at = 0;
    auto number = [&](uint32_t& value) {
        if (received_.size() - at < sizeof value) return false;
        std::memcpy(&value, received_.data() + at, sizeof value);
        at += sizeof value;
        return true;
    };
    uint32_t count = 0;
    if (!number(count)) return Read::More;
    if (count > kMaxArguments) return Read::Drop;
    std::vector<std::string> line;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        if (!number(size)) return Read::More;
        if (size > kMaxText) return Read::Drop;
        if (received_.size() - at < size) return Read::More;
        line.emplace_back(received_.data() + at, size);
        at += size;
    }
    line_ = std::move(line);
    return Read::Complete;
}

void PendingStart::answer(const HandOverReply& reply) {
    // The start waits for it; a small answer fits the socket's buffer at once.
    const int32_t status = reply.status;
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    if (sendAll(fd_, &status, sizeof status, deadline)) sendText(fd_, reply.message, deadline);
}

void InstanceChannel::serveOne(const Handler& handler) {
    std::unique_ptr<PendingStart> start;
    if (!acceptStart(start) || !start) return;
    const Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(PendingStart::kTimeoutMs);
    for (;;) {
        const PendingStart::Read read = start->readAvailable();
        if (read == PendingStart::Read::Drop) return;
        if (read == PendingStart::Read::Complete) break;
        if (!waitFor(start->descriptor(), POLLIN, deadline)) return;
    }
    start->answer(handler(start->commandLine()));
}

std::optional<HandOverReply> handOver(const std::string& settingsPath,
                                      const std::vector<std::string>& commandLine, int timeoutMs) {
    const std::string folder = instanceChannelFolder(settingsPath, false);
    if (folder.empty()) return std::nullopt;
    const std::string socketPath = folder + "/" + instanceChannelName(settingsPath);
    sockaddr_un address;
    const socklen_t length = channelAddress(socketPath, address);
    if (length == 0) return std::nullopt;
    const Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A full queue: the holder is there but busy with others; tried again for a while.
    const Deadline queueWait =
        std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(2));
    Fd fd{-1};
    for (;;) {
        fd.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd.fd < 0) return std::nullopt;
        if (::connect(fd.fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) break;
        if (errno != EAGAIN) {
            // A holder that has just taken the lock binds its socket a moment later.
            const Fd lock{::open((socketPath + ".lock").c_str(), O_RDONLY | O_CLOEXEC)};
            if (lock.fd < 0 || !lockWhole(lock.fd, F_OFD_GETLK)) return std::nullopt;
        }
        ::close(fd.fd);
        fd.fd = -1;
        if (std::chrono::steady_clock::now() >= queueWait)
            return HandOverReply{1, "Kelvari is running but does not answer"};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!peerTrusted(fd.fd, false) && !ownerOfSettings(fd.fd, settingsPath)) return std::nullopt;
    if (commandLine.size() > kMaxArguments)
        return HandOverReply{2, "at most " + std::to_string(kMaxArguments) +
                                    " arguments can be handed to the running program, not " +
                                    std::to_string(commandLine.size())};
    const uint32_t count = uint32_t(commandLine.size());
    bool sent = sendAll(fd.fd, &count, sizeof count, deadline);
    for (uint32_t i = 0; sent && i < count; ++i) sent = sendText(fd.fd, commandLine[i], deadline);
    int32_t status = 0;
    HandOverReply reply;
    if (!sent || !receiveAll(fd.fd, &status, sizeof status, deadline) ||
        !receiveText(fd.fd, reply.message, deadline))
        return HandOverReply{1, "Kelvari is running but does not answer"};
    reply.status = status;
    return reply;
}

}  // namespace kelvari
