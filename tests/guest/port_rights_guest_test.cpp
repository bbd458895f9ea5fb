// Port rights with the kernel's real ioperm, in the QEMU guest (its ports are the emulator's):
// once the grant is done, only the port thread reaches the ports, and no child the program
// starts, by any means and from any thread, holds a port range. Skipped outside the guest.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <setjmp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/io.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/ports/hardware_bus.h"
#include "platform/ports/port_access_check.h"

namespace kelvari {
namespace {

bool inTheGuest() {
    std::ifstream commandLine("/proc/cmdline");
    std::string words;
    std::getline(commandLine, words);
    return (" " + words + " ").find(" kelvari.guest ") != std::string::npos;
}

sigjmp_buf faulted;
extern "C" void onFault(int) { siglongjmp(faulted, 1); }

// Whether this thread may read the port (a read that faults says no).
bool threadReaches(uint16_t port) {
    struct sigaction action {
    }, before{};
    action.sa_handler = onFault;
    sigaction(SIGSEGV, &action, &before);
    volatile bool reached = false;
    if (sigsetjmp(faulted, 1) == 0) {
        (void)inb(port);
        reached = true;
    }
    sigaction(SIGSEGV, &before, nullptr);
    return reached;
}

// What the probe prints, started the way `how` says.
std::string probeStartedBy(const std::string& how) {
    const std::string probe = KELVARI_PORT_RIGHTS_PROBE;
    const std::string file = "/run/kelvari-port-rights-" + std::to_string(::getpid());
    if (how == "popen") {
        std::string text;
        FILE* out = ::popen(probe.c_str(), "r");
        char line[256];
        while (out && std::fgets(line, sizeof line, out)) text += line;
        if (out) ::pclose(out);
        return text;
    }
    if (how == "system") {
        if (::system((probe + " >" + file).c_str()) != 0) return "system failed";
    } else {
        const char* argv[] = {probe.c_str(), nullptr};
        pid_t child = -1;
        if (how == "posix_spawn") {
            posix_spawn_file_actions_t files;
            posix_spawn_file_actions_init(&files);
            posix_spawn_file_actions_addopen(&files, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600);
            if (::posix_spawn(&child, probe.c_str(), &files, nullptr, const_cast<char**>(argv),
                              environ) != 0)
                child = -1;
            posix_spawn_file_actions_destroy(&files);
        } else {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            child = how == "vfork" ? ::vfork() : ::fork();
            if (child == 0) {
                ::dup2(fd, 1);
                ::execv(probe.c_str(), const_cast<char**>(argv));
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

// In a child process, so the test process keeps its capabilities; what fails is printed.
TEST(PortRightsInTheGuest, OnlyThePortThreadReachesThePorts) {
    if (!inTheGuest()) GTEST_SKIP() << "only in the test guest, whose ports are emulated";
    ASSERT_EQ(::geteuid(), 0u) << "the guest runs the tests as root";
    const pid_t owner = ::fork();
    ASSERT_NE(owner, -1);
    if (owner == 0) {
        int failures = 0;
        const auto check = [&](const std::string& what, const std::string& expected,
                               const std::string& actual) {
            if (expected == actual) return;
            std::fprintf(stderr, "%s: expected \"%s\", got \"%s\"\n", what.c_str(),
                         expected.c_str(), actual.c_str());
            ++failures;
        };
        // What the kernel does: a range granted to a thread reaches a child started without
        // fork(), through its exec.
        if (::ioperm(0x350, 4, 1) != 0) ::_exit(100);
        check("the kernel passes a range on", "0x350\n", probeStartedBy("posix_spawn"));
        ::ioperm(0x350, 4, 0);
        check("the probe sees none without it", "none\n", probeStartedBy("posix_spawn"));

        const PortAccessGrant grant = acquirePortAccess();
        if (!grant.granted) ::_exit(101);
        HardwarePortBus bus(grant.ranges);
        // Nothing answers at the emulator's empty ports; a port thread without the right would
        // have faulted.
        check("the port thread reads", "255", std::to_string(bus.read(0x350)));
        check("the granting thread reaches", "0", std::to_string(threadReaches(0x350)));
        for (const std::string how : {"posix_spawn", "vfork", "system", "popen", "fork"})
            check("a child by " + how, "none\n", probeStartedBy(how));
        std::string fromThread;
        std::thread([&] { fromThread = probeStartedBy("posix_spawn"); }).join();
        check("a child by posix_spawn from another thread", "none\n", fromThread);
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(owner, &status, 0), owner);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // 100: no ioperm; 101: no grant; else the number of failed checks, printed above.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kelvari
