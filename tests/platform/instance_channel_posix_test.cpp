// One program per settings file: the channel between the running program and a later start,
// across processes, and after the holder is killed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/instance/instance_channel.h"

namespace kelvari {
namespace {

// A settings path of this test run only: other runs on the machine hold their own channels.
std::string settingsPath(const std::string& what) {
    return "/tmp/kelvari-channel-test-" + std::to_string(::getpid()) + "/" + what + "/kelvari.reg";
}

// handOver in a child process (as `uid`, unless -1); the reply, "none", or "failed".
struct Start {
    pid_t pid = -1;
    int out = -1;
    Start(const std::string& path, std::vector<std::string> args, int timeoutMs = 5000,
          uid_t uid = uid_t(-1)) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
        pid = ::fork();
        if (pid == 0) {
            ::close(pipeFds[0]);
            if (uid != uid_t(-1) && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(3);
            const auto reply = handOver(path, args, timeoutMs);
            const std::string text =
                reply ? std::to_string(reply->status) + " " + reply->message : "none";
            (void)!::write(pipeFds[1], text.data(), text.size());
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        out = pipeFds[0];
    }
    std::string result() {
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = ::read(out, buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        ::close(out);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return text;
    }
};

// Serves starts until `count` have been answered (or 5 s pass).
std::vector<std::vector<std::string>> serve(InstanceChannel& channel, int count,
                                            HandOverReply reply = {0, ""}) {
    std::vector<std::vector<std::string>> seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (int(seen.size()) < count && std::chrono::steady_clock::now() < end) {
        pollfd p{channel.descriptor(), POLLIN, 0};
        if (::poll(&p, 1, 100) == 1)
            channel.serveOne([&](const std::vector<std::string>& line) {
                seen.push_back(line);
                return reply;
            });
    }
    return seen;
}

TEST(InstanceChannel, OneHolderPerSettingsFileAndTheCommandLineReachesIt) {
    const std::string path = settingsPath("one");
    auto holder = InstanceChannel::claim(path);
    ASSERT_TRUE(holder);
    EXPECT_FALSE(InstanceChannel::claim(path));
    // Another settings file has its own.
    EXPECT_TRUE(InstanceChannel::claim(settingsPath("other")));

    Start start(path, {"--station", "3", "", "naïve name"});
    const auto seen = serve(*holder, 1, {2, "no station is stored in slot 3"});
    EXPECT_EQ(start.result(), "2 no station is stored in slot 3");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (std::vector<std::string>{"--station", "3", "", "naïve name"}));

    Start empty(path, {});
    EXPECT_EQ(serve(*holder, 1).at(0), std::vector<std::string>{});
    EXPECT_EQ(empty.result(), "0 ");
}

TEST(InstanceChannel, NoHolderAfterItIsKilled) {
    const std::string path = settingsPath("killed");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        auto channel = InstanceChannel::claim(path);
        const char ok = channel ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        for (;;) ::pause();
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    EXPECT_FALSE(InstanceChannel::claim(path));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(handOver(path, {"--next"}), std::nullopt);
    EXPECT_TRUE(InstanceChannel::claim(path));
}

TEST(InstanceChannel, AHolderThatDoesNotAnswerIsReported) {
    const std::string path = settingsPath("silent");
    auto holder = InstanceChannel::claim(path);
    ASSERT_TRUE(holder);
    Start start(path, {"--mute"}, 300);
    EXPECT_EQ(start.result(), "1 Kelvari is running but does not answer");
}

TEST(InstanceChannel, SpellingsOfOnePathAreOneChannel) {
    const std::string folder = "/tmp/kelvari-channel-test-" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0700);
    EXPECT_EQ(instanceChannelName(folder + "/kelvari.reg"),
              instanceChannelName(folder + "/../" + folder.substr(5) + "/./kelvari.reg"));
    EXPECT_NE(instanceChannelName(folder + "/kelvari.reg"),
              instanceChannelName(folder + "/other.reg"));
    ::rmdir(folder.c_str());
}

TEST(InstanceChannel, ProgramsOfOtherUsersAreNotTrusted) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to start as another user";
    const std::string path = settingsPath("users");
    auto holder = InstanceChannel::claim(path);
    ASSERT_TRUE(holder);
    // Another user's start neither hands its line to root's program nor is served by it.
    Start start(path, {"--quit"}, 2000, 65534);
    bool served = false;
    std::thread server([&] {
        pollfd p{holder->descriptor(), POLLIN, 0};
        if (::poll(&p, 1, 1000) == 1)
            holder->serveOne([&](const std::vector<std::string>&) {
                served = true;
                return HandOverReply{};
            });
    });
    EXPECT_EQ(start.result(), "none");
    server.join();
    EXPECT_FALSE(served);
}

// Users side by side meet in /tmp, whatever private TMPDIR this run has (a folder only we may
// write would keep the other user out).
struct SharedTemporaryFolder {
    std::optional<std::string> saved;
    SharedTemporaryFolder() {
        if (const char* value = std::getenv("TMPDIR")) saved = value;
        ::unsetenv("TMPDIR");
    }
    ~SharedTemporaryFolder() {
        if (saved) ::setenv("TMPDIR", saved->c_str(), 1);
    }
};

// A program of user 65534 holding the channel of `path` and answering one start with "shown".
pid_t nobodyHolds(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        auto channel = InstanceChannel::claim(path);
        (void)!::write(ready[1], channel ? "y" : "n", 1);
        if (channel) serve(*channel, 1, {0, "shown"});
        ::_exit(0);
    }
    char ok = 0;
    if (::read(ready[0], &ok, 1) != 1 || ok != 'y') return -1;
    return child;
}

TEST(InstanceChannel, RootHandsOverOnlyToTheProgramOfTheSettingsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hold the channel as another user";
    const SharedTemporaryFolder shared;
    const std::string folder = "/tmp/kelvari-channel-test-" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0755);
    ::mkdir((folder + "/users").c_str(), 0700);
    ::mkdir((folder + "/roots").c_str(), 0700);
    ASSERT_EQ(::chown((folder + "/users").c_str(), 65534, 65534), 0);

    // sudo -E on the user's settings: handed to the user's program.
    const pid_t user = nobodyHolds(folder + "/users/kelvari.reg");
    ASSERT_GT(user, 0);
    const auto reply = handOver(folder + "/users/kelvari.reg", {});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, "shown");
    ::waitpid(user, nullptr, 0);

    // Root's own settings, whose channel another user holds: not handed over.
    const pid_t squatter = nobodyHolds(folder + "/roots/kelvari.reg");
    ASSERT_GT(squatter, 0);
    EXPECT_EQ(handOver(folder + "/roots/kelvari.reg", {"--quit"}, 500), std::nullopt);
    ::kill(squatter, SIGKILL);
    ::waitpid(squatter, nullptr, 0);

    ::rmdir((folder + "/users").c_str());
    ::rmdir((folder + "/roots").c_str());
    ::rmdir(folder.c_str());
}

// Runs body in a child as uid (with no runtime folder of its own in the environment) and
// returns what it wrote, or "failed".
std::string asUser(uid_t uid, const std::function<std::string()>& body) {
    int out[2];
    if (::pipe(out) != 0) return "failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        ::unsetenv("XDG_RUNTIME_DIR");
        if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(3);
        const std::string text = body();
        (void)!::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "failed";
}

// Another local user can neither hold a user's channel nor stand in for the program: a
// squatter's claim lands in its own folder, and a folder it made in the user's name ahead of
// time is refused, with why, rather than trusted.
TEST(InstanceChannel, AnotherUserCanNeitherHoldNorBlockTheChannel) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run users side by side";
    const SharedTemporaryFolder shared;
    const std::string path = settingsPath("squatted");

    // A squatter of user 65534 claims the same settings path first.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t squatter = ::fork();
    if (squatter == 0) {
        ::unsetenv("XDG_RUNTIME_DIR");
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        auto channel = InstanceChannel::claim(path);
        (void)!::write(ready[1], channel ? "y" : "n", 1);
        char end;
        (void)!::read(done[0], &end, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    // Ours all the same, and a start reaches us, not the squatter.
    auto holder = InstanceChannel::claim(path);
    ASSERT_TRUE(holder);
    Start start(path, {"--next"});
    EXPECT_EQ(serve(*holder, 1, {0, "ours"}).size(), 1u);
    EXPECT_EQ(start.result(), "0 ours");
    (void)!::write(done[1], "x", 1);
    ::waitpid(squatter, nullptr, 0);

    // A folder in a user's name made by another user beforehand (/tmp is everyone's).
    const uid_t user = uid_t(40000 + ::getpid() % 20000);
    const std::string folder = "/tmp/kelvari-" + std::to_string(user);
    std::filesystem::remove_all(folder);
    const std::string made = asUser(65534, [&] {
        if (::mkdir(folder.c_str(), 0777) != 0) return std::string("no folder");
        ::chmod(folder.c_str(), 0777);
        return std::string("made");
    });
    ASSERT_EQ(made, "made");
    const std::string seen = asUser(user, [&] {
        std::string problem;
        const bool held = bool(InstanceChannel::claim(path, &problem));
        const bool handed = bool(handOver(path, {"--quit"}, 500));
        return std::string(held ? "held" : "not held") + (handed ? ", handed" : ", not handed") +
               "; " + problem;
    });
    EXPECT_EQ(seen,
              "not held, not handed; one program per user is not kept, there is no "
              "folder of your own for its channel: " +
                  folder + " belongs to another user");
    std::filesystem::remove_all(folder);
}

// A command line sent on the socket at socketPath by hand, as the protocol has it; whether an
// answer came.
std::string sendByHand(const std::string& socketPath, const std::vector<std::string>& line) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return std::string("not connected: ") + std::strerror(errno);
    const auto put = [fd](const void* data, size_t size) {
        (void)!::send(fd, data, size, MSG_NOSIGNAL);
    };
    const uint32_t count = uint32_t(line.size());
    put(&count, sizeof count);
    for (const std::string& arg : line) {
        const uint32_t size = uint32_t(arg.size());
        put(&size, sizeof size);
        put(arg.data(), size);
    }
    pollfd p{fd, POLLIN, 0};
    int32_t status = 0;
    const bool answered = ::poll(&p, 1, 3000) == 1 && ::recv(fd, &status, sizeof status, 0) > 0;
    ::close(fd);
    return answered ? "answered" : "connected, not answered";
}

// The holder serves only its own user and root: a client of another user that reaches the
// socket all the same (made reachable by hand here) is dropped unheard.
TEST(InstanceChannel, TheHolderServesNoClientOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run users side by side";
    const SharedTemporaryFolder shared;
    std::string runtime = "/tmp/kelvari-channel-runtime-XXXXXX";
    ASSERT_NE(::mkdtemp(runtime.data()), nullptr);
    ASSERT_EQ(::chmod(runtime.c_str(), 0755), 0);  // others may enter, not write
    const char* given = ::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> before =
        given ? std::optional<std::string>(given) : std::nullopt;
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string path = settingsPath("strangers");
    auto holder = InstanceChannel::claim(path);
    if (before) {
        ::setenv("XDG_RUNTIME_DIR", before->c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    ASSERT_TRUE(holder);
    const std::string socketPath = runtime + "/" + instanceChannelName(path);
    ASSERT_EQ(::chmod(socketPath.c_str(), 0777), 0);

    bool served = false;
    std::thread server([&] {
        pollfd p{holder->descriptor(), POLLIN, 0};
        if (::poll(&p, 1, 3000) == 1)
            holder->serveOne([&](const std::vector<std::string>&) {
                served = true;
                return HandOverReply{0, "done"};
            });
    });
    EXPECT_EQ(asUser(65534, [&] { return sendByHand(socketPath, {"--quit"}); }),
              "connected, not answered");
    server.join();
    EXPECT_FALSE(served);
    holder.reset();
    std::filesystem::remove_all(runtime);
}

// A connection to the channel that says nothing, filling a place in its queue.
int silentClient(const std::string& settings) {
    const std::string socketPath =
        instanceChannelFolder(settings, false) + "/" + instanceChannelName(settings);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Thousands of starts at once fill the holder's queue: a start finding it full tries again for
// a while, so it is answered once the holder catches up, and is told it got no answer when the
// holder never does. The queue is cut to one place here instead of filled.
TEST(InstanceChannel, AFullQueueIsTriedAgainBriefly) {
    const std::string path = settingsPath("full");
    auto holder = InstanceChannel::claim(path);
    ASSERT_TRUE(holder);
    ASSERT_EQ(::listen(holder->descriptor(), 0), 0);
    const int first = silentClient(path);
    ASSERT_GE(first, 0) << std::strerror(errno);
    ASSERT_EQ(silentClient(path), -1);
    ASSERT_EQ(errno, EAGAIN) << "the queue is not full";

    Start start(path, {"--next"});
    // The start runs into the full queue meanwhile; then the holder takes the silent one.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::unique_ptr<PendingStart> taken;
    ASSERT_TRUE(holder->acceptStart(taken));
    taken.reset();
    ::close(first);
    const auto seen = serve(*holder, 1, {0, "next station"});
    EXPECT_EQ(start.result(), "0 next station");
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"--next"}}));

    // Full for good: given up on well before the answer's own timeout.
    const int again = silentClient(path);
    ASSERT_GE(again, 0) << std::strerror(errno);
    Start blocked(path, {"--next"}, 60000);
    EXPECT_EQ(blocked.result(), "1 Kelvari is running but does not answer");
    ::close(again);
}

TEST(InstanceChannel, MoreArgumentsThanTheChannelTakesAreRefused) {
    const std::string path = settingsPath("many");
    auto holder = InstanceChannel::claim(path);
    ASSERT_TRUE(holder);
    Start start(path, std::vector<std::string>(300, "--next"));
    serve(*holder, 0);
    EXPECT_EQ(start.result(),
              "2 at most 256 arguments can be handed to the running program, not 300");
}

}  // namespace
}  // namespace kelvari
