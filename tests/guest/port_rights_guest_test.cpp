// Port rights with the kernel's real ioperm, in the QEMU guest (its ports are the emulator's):
// once the grant is done, only the port thread reaches the ports, and no child the program
// starts, by any means and from any thread, holds a port range. Skipped outside the guest.
#include <gtest/gtest.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/io.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/ports/hardware_bus.h"
#include "platform/ports/port_access_check.h"
#include "support/child_output.h"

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

// What the probe prints, started the way `how` says (the host's /tmp is read-only here).
std::string probeStartedBy(const std::string& how) {
    return testing::childOutput(how, KELVARI_PORT_RIGHTS_PROBE, "/run");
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
