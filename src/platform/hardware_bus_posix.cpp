// The port instructions on Linux, and the settings file's facts for the grant rule.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/settings.h"
#include "platform/hardware_bus.h"
#include "platform/regedit_format.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define KELVARI_HAVE_PORT_IO 1
#endif

namespace kelvari {

uint8_t HardwarePortBus::inByte(uint16_t port) {
#ifdef KELVARI_HAVE_PORT_IO
    return inb(port);
#else
    (void)port;
    // Without port instructions a read gives all bits set, as an ISA bus usually does where no
    // card answers.
    return 0xFF;
#endif
}

void HardwarePortBus::outByte(uint16_t port, uint8_t value) {
#ifdef KELVARI_HAVE_PORT_IO
    // glibc's outb takes the value first and the port second, the reverse of this method's order.
    outb(value, port);
#else
    (void)port;
    (void)value;
#endif
}

FileFacts fileFacts(const std::string& path) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link counts as no regular file, whatever it
    // leads to.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return {};
    // The mask drops the file type bits: a mode of 0100644 becomes 0644.
    return {true, S_ISREG(st.st_mode), uint32_t(st.st_uid), uint32_t(st.st_mode & 07777)};
}

bool settingsFileTrusted(const std::string& path) { return settingsFileTrusted(fileFacts(path)); }

StoredPort readStoredPort(const std::string& path) {
    // O_NONBLOCK: a FIFO in the file's place must not hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    StoredPort stored;
    struct stat st {};
    std::string bytes;
    // Asked of the open descriptor, so type, size, owner and mode belong to the file the bytes
    // come from, even if the path is replaced meanwhile.
    bool readable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    uint64_t(st.st_size) <= regedit::kMaxFileBytes;
    for (char buf[65536]; readable;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            readable = n == 0;
            break;
        }
        bytes.append(buf, size_t(n));
        // The file may have grown since fstat, so the limit is held here too.
        readable = bytes.size() <= regedit::kMaxFileBytes;
    }
    ::close(fd);
    if (!readable) return {};
    try {
        const regedit::Document doc = regedit::Document::parse(bytes);
        const regedit::Value* v = doc.find(kFMRadioPort);
        if (!v || v->kind != regedit::ValueKind::Dword) return {};
        stored.port = uint16_t(v->dword & 0xFFFFu);
    } catch (const regedit::ParseError&) {
        // Start-up reads the file again through the store and reports it there.
        return {};
    }
    // The path overload would look the name up again and might judge another file than the one
    // read.
    stored.trusted = settingsFileTrusted(
        FileFacts{true, true, uint32_t(st.st_uid), uint32_t(st.st_mode & 07777)});
    return stored;
}

}  // namespace kelvari
