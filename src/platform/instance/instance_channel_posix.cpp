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

#include "platform/instance/instance_channel.h"

namespace kelvari {

namespace {

constexpr uint32_t kMaxArguments = 256;
constexpr uint32_t kMaxText = 64 * 1024;

// The same file under two spellings is one file: its folder resolved, when it exists.
std::string canonicalPath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) return path;
    const auto folder = std::filesystem::weakly_canonical(p.parent_path(), ec);
    return ec ? p.string() : (folder / p.filename()).string();
}

socklen_t channelAddress(const std::string& settingsPath, sockaddr_un& address) {
    const std::string name = instanceChannelName(settingsPath);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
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

std::unique_ptr<InstanceChannel> InstanceChannel::claim(const std::string& settingsPath) {
    sockaddr_un address;
    const socklen_t length = channelAddress(settingsPath, address);
    // Close-on-exec: programs we start must not keep the channel.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(fd, 16) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<InstanceChannel>(new InstanceChannel(fd));
}

InstanceChannel::~InstanceChannel() { ::close(fd_); }

void InstanceChannel::serveOne(const Handler& handler) {
    Fd client{::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)};
    if (client.fd < 0 || !peerTrusted(client.fd, true)) return;
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    uint32_t count = 0;
    if (!receiveAll(client.fd, &count, sizeof count, deadline) || count > kMaxArguments) return;
    std::vector<std::string> commandLine(count);
    for (std::string& arg : commandLine)
        if (!receiveText(client.fd, arg, deadline)) return;
    const HandOverReply reply = handler(commandLine);
    const int32_t status = reply.status;
    const Deadline answer = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    if (sendAll(client.fd, &status, sizeof status, answer))
        sendText(client.fd, reply.message, answer);
}

std::optional<HandOverReply> handOver(const std::string& settingsPath,
                                      const std::vector<std::string>& commandLine, int timeoutMs) {
    sockaddr_un address;
    const socklen_t length = channelAddress(settingsPath, address);
    Fd fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (fd.fd < 0) return std::nullopt;
    const Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (::connect(fd.fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // A full queue: the holder is there but busy.
        if (errno != EAGAIN) return std::nullopt;
        return HandOverReply{1, "Kelvari is running but does not answer"};
    }
    if (!peerTrusted(fd.fd, false) && !ownerOfSettings(fd.fd, settingsPath)) return std::nullopt;
    const uint32_t count = uint32_t(std::min<size_t>(commandLine.size(), kMaxArguments));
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
