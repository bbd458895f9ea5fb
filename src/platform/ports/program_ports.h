#pragma once
// The bus a program drives its card through, built the same way by every front end: the
// simulated card, or the granted real ports behind the card's claim; every access copied to
// the port log when one is asked for.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ports/port_access_check.h"
#include "platform/ports/port_bus.h"
#include "platform/simulated_card/simulated_card.h"

namespace kelvari {

class ClaimingBus;
class HardwarePortBus;
class PortLogBus;

class ProgramPorts {
  public:
    // What the claim has to say; both run inside a card operation and must only pass the
    // message on. refused gets the card's holder, notice what a claim found wrong and ignored.
    struct ClaimReports {
        std::function<void(const std::string&)> refused;
        std::function<void(const std::string&)> notice;
    };

    // card and port are the driven card's (normally &RadioState::Card and ::Port). The real
    // ports only when granted and not simulated. Throws std::runtime_error when the port log
    // cannot be opened.
    ProgramPorts(const std::atomic<int32_t>& card, const std::atomic<uint16_t>& port,
                 const PortAccessGrant& grant, bool simulate,
                 const std::optional<std::string>& portLog, ClaimReports reports);
    ~ProgramPorts();
    ProgramPorts(const ProgramPorts&) = delete;
    ProgramPorts& operator=(const ProgramPorts&) = delete;

    PortBus& bus() { return *bus_; }
    // Whether the accesses reach real ports (the simulated card otherwise).
    bool reachesHardware() const { return claimed_ != nullptr; }

  private:
    SimulatedCard simulated_;
    std::unique_ptr<HardwarePortBus> hardware_;
    std::unique_ptr<ClaimingBus> claimed_;
    std::unique_ptr<PortLogBus> log_;
    PortBus* bus_ = nullptr;
};

// A message of the card's claim as a sentence, for a box.
std::string claimSentence(std::string why);
// The card's holder, for a box.
std::string cardInUseText(const std::string& why);

}  // namespace kelvari
