// The thin layer over the port instructions. Tests never reach the instructions: without a
// granted range every access is refused before it.
#include <sys/stat.h>

#include "platform/hardware_bus.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define KELVARI_HAVE_PORT_IO 1
#endif

namespace kelvari {

uint8_t HardwarePortBus::read(uint16_t port) {
    if (!isPortGranted(granted_, port)) {
        ++refused_;
        return 0xFF;
    }
#ifdef KELVARI_HAVE_PORT_IO
    return inb(port);
#else
    return 0xFF;
#endif
}

void HardwarePortBus::write(uint16_t port, uint8_t value) {
    if (!isPortGranted(granted_, port)) {
        ++refused_;
        return;
    }
#ifdef KELVARI_HAVE_PORT_IO
    outb(value, port);
#else
    (void)value;
#endif
}

FileFacts fileFacts(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return {};
    return {true, S_ISREG(st.st_mode), uint32_t(st.st_uid), uint32_t(st.st_mode & 07777)};
}

bool settingsFileTrusted(const std::string& path) { return settingsFileTrusted(fileFacts(path)); }

}  // namespace kelvari
