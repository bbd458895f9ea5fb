#pragma once
// What a child prints, started one of the ways a program can start one, for tests of what
// children inherit: "posix_spawn", "vfork", "fork", "system" or "popen", each running command
// through /bin/sh. Its output goes through a file in folder (but popen's, through its pipe).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace kelvari::testing {

inline std::string childOutput(const std::string& how, const std::string& command,
                               const std::string& folder) {
    if (how == "popen") {
        std::string text;
        FILE* out = ::popen(command.c_str(), "r");
        char line[256];
        while (out && std::fgets(line, sizeof line, out)) text += line;
        if (out) ::pclose(out);
        return text;
    }
    const std::string file = folder + "/kelvari-child-output-" + std::to_string(::getpid());
    if (how == "system") {
        if (::system((command + " >" + file).c_str()) != 0) return "system failed";
    } else {
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        pid_t child = -1;
        if (how == "posix_spawn") {
            posix_spawn_file_actions_t files;
            posix_spawn_file_actions_init(&files);
            posix_spawn_file_actions_addopen(&files, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600);
            if (::posix_spawn(&child, "/bin/sh", &files, nullptr, const_cast<char**>(argv),
                              environ) != 0)
                child = -1;
            posix_spawn_file_actions_destroy(&files);
        } else {
            // volatile: vfork shares this frame with the child.
            volatile int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            child = how == "vfork" ? ::vfork() : how == "fork" ? ::fork() : -1;
            if (child == 0) {
                ::dup2(fd, 1);
                ::execv("/bin/sh", const_cast<char**>(argv));
                ::_exit(127);
            }
            ::close(fd);
        }
        int status = 0;
        if (child <= 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return how + " failed";
    }
    std::ifstream in(file);
    std::string text(std::istreambuf_iterator<char>(in), {});
    ::unlink(file.c_str());
    return text;
}

}  // namespace kelvari::testing
