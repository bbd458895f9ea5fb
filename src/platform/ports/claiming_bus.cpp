/*
 * Puts an ownership check in front of reads and writes: mayReach finds the card behind the port,
 * claims it if needed, and its answer decides whether the inner bus is touched. The claim state is
 * guarded by one mutex, released before the inner access runs. Once a card is owned, further
 * accesses to it skip the clock and the claim.
 */
#include "platform/ports/claiming_bus.h"

namespace kelvari {

ClaimingBus::ClaimingBus(PortBus& inner, std::vector<PortRange> cards,
                         std::function<uint16_t()> drivenCard,
                         std::function<void(const std::string&)> refused,
                         std::function<Clock::time_point()> now,
                         std::function<CardName(uint16_t)> nameOf)
    : inner_(inner),
      cards_(std::move(cards)),
      drivenCard_(std::move(drivenCard)),
      refused_(std::move(refused)),
      now_(std::move(now)),
      nameOf_(std::move(nameOf)) {}

bool ClaimingBus::mayReach(uint16_t port) {
    const auto holds = [port](const PortRange& range) {
        return port >= range.base && uint32_t(port) < uint32_t(range.base) + range.count;
    };
    const PortRange* card = nullptr;
    const uint16_t driven = drivenCard_ ? drivenCard_() : 0;
    for (const PortRange& range : cards_)
        if (range.base == driven && holds(range)) card = &range;
    // Fallback by list order: with 0x20C driven, port 0x20F was already matched to 0x20C above;
    // with neither overlapping card driven, the first range listed wins.
    for (const PortRange& range : cards_)
        if (!card && holds(range)) card = &range;
    // Not a card's port: the inner bus refuses it by itself.
    if (!card) return true;
    // Held through the claim and both callbacks, so notice_ and refused_ must not call ownedCard.
    std::lock_guard<std::mutex> hold(mutex_);
    if (owned_ == card->base) return true;
    const auto now = now_();
    if (refusedCard_ == card->base && now - lastTry_ < std::chrono::seconds(1)) return false;
    lastTry_ = now;
    try {
        CardClaim claim = claimCard(nameOf_(card->base));
        if (!claim.notice().empty() && notice_) notice_(claim.notice());
        claim_ = std::move(claim);
        owned_ = card->base;
        refusedCard_.reset();
        return true;
    } catch (const std::exception& e) {
        // The card held before stays ours only while we drive it: let it go for the new one.
        claim_.release();
        owned_.reset();
        // Compared before refusedCard_ is overwritten: later failures on the same card stay silent
        // until a claim succeeds or another card is refused.
        const bool told = refusedCard_ == card->base;
        refusedCard_ = card->base;
        if (!told && refused_) refused_(e.what());
        return false;
    }
}

uint8_t ClaimingBus::read(uint16_t port) { return mayReach(port) ? inner_.read(port) : 0xFF; }

void ClaimingBus::write(uint16_t port, uint8_t value) {
    if (mayReach(port)) inner_.write(port, value);
}

std::optional<uint16_t> ClaimingBus::ownedCard() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return owned_;
}

}  // namespace kelvari
