#pragma once
// kelvarictl: drives a card from the command line through the dispatch, one command after the
// other, with the state carried between them. Kept apart from main so tests can run it.
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/card/card_owner.h"
#include "platform/ports/port_bus.h"
#include "platform/sound/sound_device.h"
#include "tools/tool_output.h"

namespace kelvari {

class RadioSystemCalls;
class ScanTiming;

struct CardToolHooks {
    // Opens the real ports for a card at port; null, with error set, when that is not allowed.
    // Called only after every argument has been checked. Empty: no hardware bus in this build.
    std::function<std::unique_ptr<PortBus>(uint16_t port, std::string& error)> openHardware;
    // The sound devices for listen and record. Empty: the system's own.
    std::function<std::unique_ptr<SoundSystem>()> soundSystem;
    // True once the user asked to stop (Ctrl+C): listen and record end early, cleanly.
    std::function<bool()> interrupted;
    // The radio devices' system calls (Linux); null: the real ones.
    RadioSystemCalls* radioSystem = nullptr;
    // The scan's sampler sleep and the wait between two of its ticks (700 ms); null: the real.
    ScanTiming* scanTiming = nullptr;
    std::function<void()> scanTickWait;
    // The waits while a tuner settles in seek and scan all (milliseconds); empty: real sleeps.
    std::function<void(int ms)> finderSleep;
    // Where a radio device's own sound card is looked for ("/sys" but for tests).
    std::string sysfsRoot = "/sys";
};

// args without the program name. Returns the exit status: 0 done, 1 no port access, a radio
// device, a sound device or file that failed, or output that could not be written, 2 bad
// arguments (nothing is touched then).
int runCardTool(const std::vector<std::string>& args, ToolOutput& out, ToolOutput& err,
                const CardToolHooks& hooks = {});
int runCardTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const CardToolHooks& hooks = {});

std::string cardToolUsage();

// openPorts with the card claimed first and held for as long as the bus it opens lives: while
// another program holds the card, `error` names it and openPorts is never called.
std::function<std::unique_ptr<PortBus>(uint16_t port, std::string& error)> claimingTheCard(
    std::function<std::unique_ptr<PortBus>(uint16_t port, std::string& error)> openPorts,
    std::function<CardName(uint16_t port)> nameOf = CardName::port);

}  // namespace kelvari
