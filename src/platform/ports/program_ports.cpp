/*
 * Stacks the buses a program uses: the simulated card or the claimed hardware at the bottom, the
 * port log on top when asked for. bus_ points at the outermost layer, and each layer keeps a
 * pointer or reference to the one beneath.
 */
#include "platform/ports/program_ports.h"

#include "platform/ports/claiming_bus.h"
#include "platform/ports/hardware_bus.h"
#include "platform/ports/port_log_bus.h"

namespace kelvari {

// The claim's callback holds port by reference, so the atomic must outlive this object.
ProgramPorts::ProgramPorts(const std::atomic<int32_t>& card, const std::atomic<uint16_t>& port,
                           const PortAccessGrant& grant, bool simulate,
                           const std::optional<std::string>& portLog, ClaimReports reports)
    : simulated_(card, port), bus_(&simulated_) {
    if (grant.granted && !simulate) {
        hardware_ = std::make_unique<HardwarePortBus>(grant.ranges);
        // Another program driving the same card would interleave its port sequences with ours.
        claimed_ = std::make_unique<ClaimingBus>(
            *hardware_, grant.ranges, [&port] { return port.load(); }, std::move(reports.refused));
        if (reports.notice) claimed_->setNotice(std::move(reports.notice));
        bus_ = claimed_.get();
    }
    if (portLog) {
        log_ = std::make_unique<PortLogBus>(bus_, *portLog);
        bus_ = log_.get();
    }
}

// Defined here because the header only forward-declares the bus types. Members go in reverse
// order: log, claim, hardware, simulated card.
ProgramPorts::~ProgramPorts() = default;

std::string claimSentence(std::string why) {
    // "held by X" becomes "Held by X."; an empty message becomes just ".".
    if (!why.empty() && why[0] >= 'a' && why[0] <= 'z') why[0] = char(why[0] - 'a' + 'A');
    return why + ".";
}

std::string cardInUseText(const std::string& why) {
    return claimSentence(why) + " Kelvari leaves the card alone until that program ends.";
}

}  // namespace kelvari
