#pragma once
// The built-in card: answers at the selected family's ports like a real card of that family.
// It follows the program's Card and Port, so changing the card in the properties changes the
// card "in the slot" too; each family keeps its own tuner state.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "platform/ports/port_bus.h"
#include "platform/simulated_card/card_decoder.h"

namespace kelvari {

class SimulatedCard : public PortBus {
  public:
    // card and port are read at every access (normally &RadioState::Card and ::Port).
    SimulatedCard(const std::atomic<int32_t>& card, const std::atomic<uint16_t>& port,
                  Band band = Band());

    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    void pause(int32_t count) override;

    // The state of the selected family's card.
    SimulatedCardState state() const;
    SimulatedCardState state(int32_t card) const;
    const Band& band() const { return band_; }

  private:
    CardDecoder* decoderOf(int32_t card) const;  // null for a family without a simulated card
    CardDecoder* decoderFor(uint16_t port, uint16_t& offset);

    const std::atomic<int32_t>& card_;
    const std::atomic<uint16_t>& port_;
    Band band_;
    mutable std::mutex mutex_;
    std::map<int32_t, std::unique_ptr<CardDecoder>> decoders_;  // by card number
};

}  // namespace kelvari
