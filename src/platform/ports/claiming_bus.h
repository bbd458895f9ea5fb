#pragma once
// The real ports, reached only while this process owns the card they belong to. The card is the
// one the program drives (its base port, as drivenCard tells) when the port is one of its four,
// else the granted range the port falls in: the table's ranges overlap (0x20C-0x20F and
// 0x20F-0x212), so a port alone does not say whose it is. The first access to a card claims it
// under its base port's name (and lets any other card go: a program drives one card at a time).
// While another program holds it, reads give 0xFF and writes go nowhere, as on an empty bus; the
// claim is tried again at most once a second, and `refused` is told once each time a card turns out
// to be held.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/card/card_owner.h"
#include "platform/ports/hardware_bus.h"
#include "platform/ports/port_bus.h"

namespace kelvari {

class ClaimingBus : public PortBus {
  public:
    using Clock = std::chrono::steady_clock;
    // refused runs on the thread of the access, inside a card operation: it must only pass the
    // message on. drivenCard is asked inside a card operation too, where the port cannot change.
    ClaimingBus(PortBus& inner, std::vector<PortRange> cards, std::function<uint16_t()> drivenCard,
                std::function<void(const std::string&)> refused,
                std::function<Clock::time_point()> now = Clock::now,
                std::function<CardName(uint16_t)> nameOf = CardName::port);

    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    void pause(int32_t count) override { inner_.pause(count); }
    void endOperation() override { inner_.endOperation(); }

    // The base port of the card held, if any.
    std::optional<uint16_t> ownedCard() const;

    // Told, as refused is, what a claim found wrong and ignored on its way (CardClaim::notice).
    void setNotice(std::function<void(const std::string&)> notice) { notice_ = std::move(notice); }

  private:
    // Whether the access to port may reach the inner bus.
    bool mayReach(uint16_t port);

    PortBus& inner_;
    std::vector<PortRange> cards_;
    std::function<uint16_t()> drivenCard_;
    std::function<void(const std::string&)> refused_;
    std::function<Clock::time_point()> now_;
    std::function<CardName(uint16_t)> nameOf_;
    std::function<void(const std::string&)> notice_;
    mutable std::mutex mutex_;
    std::optional<uint16_t> owned_;
    CardClaim claim_;
    std::optional<uint16_t> refusedCard_;
    Clock::time_point lastTry_{};
};

}  // namespace kelvari
