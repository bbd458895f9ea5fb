#pragma once
// Real I/O ports, reached only inside the ranges granted at start-up.
//
// Which ranges are asked for is decided here, apart from the ioperm calls, so the rules can
// be checked without touching a port:
// - the byte ranges the families use (base to base+3) at the six table ports, always;
// - a stored port outside the table only when running as root and the caller vouches for
//   where the port came from (the settings file belongs to root and no one else may write it,
//   or root typed it on the command line). A user given the raw-I/O capability must not reach
//   arbitrary ports (PCI configuration, for one) by editing a settings file.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ports/port_bus.h"

namespace kelvari {

struct PortRange {
    uint16_t base = 0;
    uint16_t count = 0;  // ports from base; base + count never passes 0x10000
    bool operator==(const PortRange&) const = default;
};

// The ranges a family's card at base uses.
PortRange cardPortRange(uint16_t base);

// The ranges to ask for, and the extra port left out (if any).
struct GrantPlan {
    std::vector<PortRange> ranges;
    std::optional<uint16_t> refusedPort;  // outside the table and not allowed
};

// extraPort (normally the stored FMRadioPort) adds its range only when it is not a table port,
// isRoot, and extraPortTrusted() says the port came from a source only root controls;
// extraPortTrusted is asked only then. One above kHighestBasePort is left out without a word
// (the caller never uses it). (Windows has no such boundary: once the process may
// execute port instructions at all, it may reach every port.)
GrantPlan planPortGrant(bool isRoot, std::optional<uint16_t> extraPort,
                        const std::function<bool()>& extraPortTrusted);

bool isPortGranted(const std::vector<PortRange>& ranges, uint16_t port);

// What the trust rule looks at in the settings file (taken with lstat: a symlink is not followed).
struct FileFacts {
    bool exists = false;
    bool regular = false;  // a plain file, not a symlink or anything else
    uint32_t owner = 0;    // user id
    uint32_t mode = 0;     // permission bits
};

// Root's own file: a plain file owned by root that neither its group nor others may write.
bool settingsFileTrusted(const FileFacts& file);
#ifndef _WIN32
// The stored FMRadioPort (low 16 bits) and whether the file it came from vouches for it, both
// taken from one open file: judging the path apart from the read would let whoever owns the
// folder show root one file and have it read another.
struct StoredPort {
    std::optional<uint16_t> port;  // none: no file, no value, or a file we cannot read
    bool trusted = false;
};
StoredPort readStoredPort(const std::string& path);
// The stored card (FMSystem) from the same file, read the same way; none when not there.
std::optional<int32_t> readStoredCard(const std::string& path);
#endif

// Byte accesses to real ports, one in or out instruction each (hardware_bus_posix.cpp and
// hardware_bus_win32.cpp hold them). A port outside the granted ranges never executes a port
// instruction: its reads give 0xFF and its writes go nowhere, as on an empty bus, and the
// access is counted. That happens when Port is changed later to a port start-up could not
// grant, or when no access could be had at all (no giveio device on Windows NT); the card then
// simply does not answer, as the drivers expect of a missing card.
class HardwarePortBus : public PortBus {
  public:
    explicit HardwarePortBus(std::vector<PortRange> granted) : granted_(std::move(granted)) {}

    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;

    const std::vector<PortRange>& granted() const { return granted_; }
    // Accesses refused because their port was not granted.
    uint64_t refusedAccesses() const { return refused_.load(); }

  private:
    // The platform's port instructions, reached only for granted ports.
    static uint8_t inByte(uint16_t port);
    static void outByte(uint16_t port, uint8_t value);

    std::vector<PortRange> granted_;
    std::atomic<uint64_t> refused_{0};
};

}  // namespace kelvari
