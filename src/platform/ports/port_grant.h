#pragma once
// Which port ranges start-up asks for, decided apart from the ioperm calls so the rules can be
// checked without touching a port:
// - the byte ranges the families use (base to base+3) at the six table ports, always;
// - a stored port outside the table only when running as root and the caller vouches for
//   where the port came from (the settings file belongs to root and no one else may write it,
//   or root typed it on the command line). A user given the raw-I/O capability must not reach
//   arbitrary ports (PCI configuration, for one) by editing a settings file.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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

}  // namespace kelvari
