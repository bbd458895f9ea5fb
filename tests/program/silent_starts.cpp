// Starts that connect to the running program's channel and never send a word, as a stuck or
// hostile client of the same user would: silent_starts SETTINGS COUNT SECONDS. Prints "ready"
// once all are connected, then holds them for SECONDS.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/instance/instance_channel.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: silent_starts SETTINGS COUNT SECONDS\n", stderr);
        return 2;
    }
    const std::string settings = argv[1];
    const std::string folder = kelvari::instanceChannelFolder(settings, false);
    const std::string path = folder + "/" + kelvari::instanceChannelName(settings);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (folder.empty() || path.size() >= sizeof address.sun_path) {
        std::fprintf(stderr, "silent_starts: no channel for %s\n", settings.c_str());
        return 1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    std::vector<int> held;
    for (int i = 0; i < std::atoi(argv[2]); ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::perror("silent_starts: connect");
            return 1;
        }
        held.push_back(fd);
    }
    std::puts("ready");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[3])));
    for (int fd : held) ::close(fd);
    return 0;
}
