#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/second_start.h"
#include "platform/instance/instance_channel.h"

namespace kelvari {

std::optional<int> handOverToRunning(const std::string& settingsPath,
                                     const std::vector<std::string>& commandLine) {
    const std::optional<HandOverReply> reply = handOver(settingsPath, commandLine);
    if (!reply) return std::nullopt;
    if (!reply->message.empty())
        std::fprintf(reply->status ? stderr : stdout, "kelvari: %s\n", reply->message.c_str());
    return reply->status;
}

std::optional<int> startAndHandOver(const std::string& settingsPath,
                                    const std::vector<std::string>& commandLine,
                                    const std::string& program,
                                    const std::vector<std::string>& programOptions) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session: the terminal or the timer's job ending does not end it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> words = {program};
    words.insert(words.end(), programOptions.begin(), programOptions.end());
    std::vector<char*> arguments;
    for (std::string& w : words) arguments.push_back(w.data());
    arguments.push_back(nullptr);
    pid_t child = 0;
    const int error =
        posix_spawn(&child, program.c_str(), &files, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        std::fprintf(stderr, "kelvari: cannot start %s: %s\n", program.c_str(),
                     std::strerror(error));
        return std::nullopt;
    }
    // Until it holds the settings and answers, or ends (no display, a settings error).
    for (int tries = 0; tries < 300; ++tries) {
        if (const auto status = handOverToRunning(settingsPath, commandLine)) return status;
        int how = 0;
        if (::waitpid(child, &how, WNOHANG) == child) {
            std::fputs("kelvari: the Kelvari started for the command ended at once\n", stderr);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fputs("kelvari: the Kelvari started for the command did not answer\n", stderr);
    return 1;
}

}  // namespace kelvari
