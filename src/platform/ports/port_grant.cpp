#include "platform/ports/port_grant.h"

#include <algorithm>

#include "platform/card/card_facts.h"

namespace kelvari {

PortRange cardPortRange(uint16_t base) {
    // ioperm takes at most the last port, 0xFFFF.
    return {base, uint16_t(std::min<uint32_t>(4u, 0x10000u - base))};
}

GrantPlan planPortGrant(bool isRoot, std::optional<uint16_t> extraPort,
                        const std::function<bool()>& extraPortTrusted) {
    GrantPlan plan;
    for (uint16_t base : PortTable) plan.ranges.push_back(cardPortRange(base));
    if (!extraPort || portTableIndex(*extraPort) >= 0) return plan;
    // Its range would wrap to port 0. Never asked for: start-up uses the default port instead
    // and says so, and kelvarictl refuses such a port.
    if (*extraPort > kHighestBasePort) return plan;
    if (isRoot && extraPortTrusted && extraPortTrusted())
        plan.ranges.push_back(cardPortRange(*extraPort));
    else
        plan.refusedPort = extraPort;
    return plan;
}

bool isPortGranted(const std::vector<PortRange>& ranges, uint16_t port) {
    return std::any_of(ranges.begin(), ranges.end(), [port](const PortRange& r) {
        return port >= r.base && uint32_t(port) < uint32_t(r.base) + r.count;
    });
}

}  // namespace kelvari
