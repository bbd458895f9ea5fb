#include "platform/simulated_card/simulated_card.h"

#include <cstdio>

namespace kelvari {

std::string describe(const SimulatedCardState& s) {
    char line[96];
    std::snprintf(line, sizeof line, "frequency %u stereo %d volume %d muted %d",
                  static_cast<unsigned>(s.frequency), s.stereoWanted ? 1 : 0, s.volume,
                  s.muted ? 1 : 0);
    return line;
}

std::unique_ptr<CardDecoder> makeCardDecoder(int32_t card) {
    switch (card) {
        case 0:
            return makeAztechDecoder();
        case 1:
            return makeRadioTrackDecoder();
        case 2:
            return makeRadioTrack2Decoder();
        case 3:
            return makeZoltrixDecoder();
        case 4:
            return makeRadioRevealDecoder();
        default:
            return nullptr;
    }
}

SimulatedCard::SimulatedCard(const std::atomic<int32_t>& card, const std::atomic<uint16_t>& port,
                             Band band)
    : card_(card), port_(port), band_(std::move(band)) {
    for (int i = 0; i < 5; ++i) decoders_[i] = makeCardDecoder(i);
}

CardDecoder* SimulatedCard::decoderFor(uint16_t port, uint16_t& offset) {
    const int32_t card = card_.load();
    const uint16_t base = port_.load();
    if (card < 0 || card >= 5 || port < base || port > base + 3) return nullptr;
    offset = uint16_t(port - base);
    return decoders_[card].get();
}

uint8_t SimulatedCard::read(uint16_t port) {
    std::lock_guard lock(mutex_);
    uint16_t offset = 0;
    CardDecoder* d = decoderFor(port, offset);
    return d ? d->read(offset, band_) : 0xFF;
}

void SimulatedCard::write(uint16_t port, uint8_t value) {
    std::lock_guard lock(mutex_);
    uint16_t offset = 0;
    if (CardDecoder* d = decoderFor(port, offset)) d->write(offset, value);
}

void SimulatedCard::pause(int32_t count) {
    std::lock_guard lock(mutex_);
    const int32_t card = card_.load();
    if (card >= 0 && card < 5 && decoders_[card]) decoders_[card]->pause(count);
}

SimulatedCardState SimulatedCard::state() const { return state(card_.load()); }

SimulatedCardState SimulatedCard::state(int32_t card) const {
    std::lock_guard lock(mutex_);
    if (card < 0 || card >= 5 || !decoders_[card]) return {};
    return decoders_[card]->state();
}

}  // namespace kelvari
