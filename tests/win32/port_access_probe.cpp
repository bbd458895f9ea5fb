// Test helper for Wine with its version set to a Windows family: runs the start-up port check
// against the version Wine reports, with a stand-in for the giveio device when
// $KELVARI_GIVEIO_STANDIN is 1 (the NUL device opened in its place), and prints what it did:
//   platform=2 asked=\\.\giveio closed=1 granted=1
// then the Access error's text, if one would be shown. No bus is made: no port is touched.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ports/port_access_check_win32.h"

int main() {
    using namespace kelvari;
    const char* flag = std::getenv("KELVARI_GIVEIO_STANDIN");
    const bool standIn = flag && std::strcmp(flag, "1") == 0;
    std::string asked;
    int closed = 0;
    PortAccessSystem system = PortAccessSystem::real();
    const auto realOpen = system.openDevice;
    system.openDevice = [&](const char* path) {
        asked = path;
        if (!standIn) return realOpen(path);
        return CreateFileA("NUL", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    };
    const auto realClose = system.closeHandle;
    system.closeHandle = [&](HANDLE h) {
        ++closed;
        return realClose(h);
    };
    // The 32-bit way, also in a 64-bit probe: giveio, or the 95 family's instructions.
    system.loadPortDriver = {};
    const PortAccessGrant grant = acquirePortAccess(system);
    std::printf("platform=%lu asked=%s closed=%d granted=%d\n",
                static_cast<unsigned long>(queryVersionRecord().dwPlatformId),
                asked.empty() ? "none" : asked.c_str(), closed, grant.granted ? 1 : 0);
    CheckPortAccess(grant, [](const std::string& title, const std::string& text) {
        std::printf("%s: %s", title.c_str(), text.c_str());
    });
    return 0;
}
