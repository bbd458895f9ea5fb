// Run by the port rights test in the QEMU guest, where the ports are the emulator's: prints the
// table's base ports this process may reach ("0x350 0x358"), or "none". Each is tried with one
// read, which faults without the right; the fault is caught. Refuses to run anywhere but in the
// guest, whose kernel command line carries kelvari.guest: on a real machine the read would
// reach a real card.
#include <setjmp.h>
#include <signal.h>
#include <sys/io.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {
sigjmp_buf faulted;
extern "C" void onFault(int) { siglongjmp(faulted, 1); }

bool reaches(unsigned port) {
    volatile bool reached = false;
    if (sigsetjmp(faulted, 1) == 0) {
        (void)inb(port);
        reached = true;
    }
    return reached;
}
}  // namespace

int main() {
    std::ifstream commandLine("/proc/cmdline");
    std::string words;
    std::getline(commandLine, words);
    if ((" " + words + " ").find(" kelvari.guest ") == std::string::npos) {
        std::fputs("port_rights_probe: not in the test guest; no port is tried\n", stderr);
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = onFault;
    sigaction(SIGSEGV, &action, nullptr);
    std::string reached;
    for (unsigned port : {0x20Cu, 0x20Fu, 0x30Cu, 0x30Fu, 0x350u, 0x358u}) {
        if (reaches(port)) {
            char text[8];
            std::snprintf(text, sizeof text, "0x%03x", port);
            reached += (reached.empty() ? "" : " ") + std::string(text);
        }
    }
    std::puts(reached.empty() ? "none" : reached.c_str());
    return 0;
}
