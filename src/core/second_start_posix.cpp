#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/second_start.h"
#include "platform/instance/instance_channel.h"

namespace kelvari {

namespace {

// Where a started program writes its output: a file of the user's state folder, made anew at
// each start, never the command's own output. A caller reading that output (cron mailing it,
// `$(kelvari --wake)`) waits for its end, which would be when the program ends.
std::string startedLogPath() {
    std::string folder;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        folder = state;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        folder = std::string(home) + "/.local/state";
    else
        return {};
    folder += "/kelvari";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder + "/started.log";
}

// The end of what the started program wrote, to say why it ended.
std::string tailOf(int fd) {
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const off_t from = size > 2000 ? size - 2000 : 0;
    std::string text(size_t(size - from), '\0');
    if (size <= 0 || ::pread(fd, text.data(), text.size(), from) != ssize_t(text.size())) return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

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
    const std::string logPath = startedLogPath();
    const int log = logPath.empty()
                        ? -1
                        : ::open(logPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log >= 0) {
        posix_spawn_file_actions_adddup2(&files, log, 1);
        posix_spawn_file_actions_adddup2(&files, log, 2);
    } else {
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    }
    // By its own name, not /proc/self/exe: ps, top and pgrep show what exec was given.
    std::error_code resolving;
    std::string path = std::filesystem::canonical(program, resolving).string();
    if (resolving) path = program;
    std::vector<std::string> words = {path};
    words.insert(words.end(), programOptions.begin(), programOptions.end());
    std::vector<char*> arguments;
    for (std::string& w : words) arguments.push_back(w.data());
    arguments.push_back(nullptr);
    pid_t child = 0;
    const int error =
        posix_spawn(&child, path.c_str(), &files, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        if (log >= 0) ::close(log);
        std::fprintf(stderr, "kelvari: cannot start %s: %s\n", program.c_str(),
                     std::strerror(error));
        return std::nullopt;
    }
    const auto endWith = [&](const char* what) {
        std::fprintf(stderr, "kelvari: the Kelvari started for the command %s", what);
        const std::string said = log >= 0 ? tailOf(log) : std::string();
        if (!said.empty())
            std::fprintf(stderr, "; it wrote (in %s):\n%s", logPath.c_str(), said.c_str());
        std::fputs("\n", stderr);
        if (log >= 0) ::close(log);
        return 1;
    };
    // Until it holds the settings and answers, or ends (no display, a settings error).
    for (int tries = 0; tries < 300; ++tries) {
        if (const auto status = handOverToRunning(settingsPath, commandLine)) {
            if (log >= 0) ::close(log);
            return status;
        }
        int how = 0;
        if (::waitpid(child, &how, WNOHANG) == child) return endWith("ended at once");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return endWith("did not answer");
}

}  // namespace kelvari
