// kelvarictl: a card from the terminal. See card_tool.h; this adds only the real ports.
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/ports/hardware_bus.h"
#include "platform/ports/port_access_check.h"
#include "tools/card_tool.h"

namespace {

// Ctrl+C during listen or record ends it cleanly, so the recording is a whole file.
std::atomic<bool> interruptedFlag{false};
extern "C" void onInterrupt(int) { interruptedFlag = true; }

#ifndef _WIN32
std::string hex3(uint16_t port) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%03x", port);
    return text;
}

// The port comes from the command line of whoever runs us, not from a file someone else may
// have edited: as root it may be any port, otherwise only the card ports.
std::unique_ptr<kelvari::PortBus> openHardware(uint16_t port, std::string& error) {
    const kelvari::PortAccessGrant grant = kelvari::acquirePortAccess(port, [] { return true; });
    if (!grant.granted) {
        error = "no access to the I/O ports: " + grant.missing + " (run kelvarictl as root)";
        return nullptr;
    }
    const kelvari::PortRange card = kelvari::cardPortRange(port);
    for (uint32_t p = card.base; p < uint32_t(card.base) + card.count; ++p) {
        if (!kelvari::isPortGranted(grant.ranges, uint16_t(p))) {
            error = "port " + hex3(port) + " was not granted: " + grant.refusedReason;
            kelvari::revokePortAccess(grant);
            return nullptr;
        }
    }
    return std::make_unique<kelvari::HardwarePortBus>(grant.ranges);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    kelvari::CardToolHooks hooks;
#ifndef _WIN32
    // Another program driving the card would interleave its port sequences with ours.
    hooks.openHardware = kelvari::claimingTheCard(openHardware);
#endif
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    hooks.interrupted = [] { return interruptedFlag.load(); };
    // On a terminal each line shows as it is done (a trace before a recording's seconds), as
    // the C library does it.
#ifdef _WIN32
    const bool terminal = ::_isatty(1) != 0;
#else
    const bool terminal = ::isatty(1) != 0;
#endif
    kelvari::ToolOutput out(1, terminal), err(2, true);
    try {
        return kelvari::runCardTool(std::vector<std::string>(argv + 1, argv + argc), out, err,
                                    hooks);
    } catch (const std::exception& e) {
        out.flush();
        err << "kelvarictl: " << e.what() << '\n';
        return 1;
    }
}
