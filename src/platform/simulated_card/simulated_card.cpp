/*
 * Routes port reads, writes and pauses to the decoder of whichever card number is selected at that
 * moment. The constructor builds one decoder per table row and keeps them all, so switching cards
 * and back finds the earlier tuner state. Reads and writes first pass a port range check that
 * turns the port into an offset; pauses and state queries need only the card number. One mutex
 * covers each of these accesses, since decoders change state as they are used.
 */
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

namespace {

// The families that have a simulated card, by card number.
struct DecoderMaker {
    int32_t card;
    std::unique_ptr<CardDecoder> (*make)();
};
constexpr DecoderMaker kDecoderMakers[] = {
    {Aztech, makeAztechDecoder},           {RadioTrack, makeRadioTrackDecoder},
    {RadioTrack2, makeRadioTrack2Decoder}, {Zoltrix, makeZoltrixDecoder},
    {RadioReveal, makeRadioRevealDecoder},
};

}  // namespace

std::unique_ptr<CardDecoder> makeCardDecoder(int32_t card) {
    for (const DecoderMaker& m : kDecoderMakers)
        if (m.card == card) return m.make();
    return nullptr;
}

SimulatedCard::SimulatedCard(const std::atomic<int32_t>& card, const std::atomic<uint16_t>& port,
                             Band band)
    : card_(card), port_(port), band_(std::move(band)) {
    for (const DecoderMaker& m : kDecoderMakers) decoders_[m.card] = m.make();
}

CardDecoder* SimulatedCard::decoderOf(int32_t card) const {
    const auto found = decoders_.find(card);
    return found == decoders_.end() ? nullptr : found->second.get();
}

// Sets offset only when port lies in the four ports from base: with base 0x20C, 0x20E gives 2 and
// 0x210 gives null. The sum is done in int, so a base near 0xFFFF does not wrap.
CardDecoder* SimulatedCard::decoderFor(uint16_t port, uint16_t& offset) {
    const uint16_t base = port_.load();
    if (port < base || port > base + 3) return nullptr;
    offset = uint16_t(port - base);
    return decoderOf(card_.load());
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
    if (CardDecoder* d = decoderOf(card_.load())) d->pause(count);
}

// Takes no lock here: the overload locks the mutex, which is not recursive.
SimulatedCardState SimulatedCard::state() const { return state(card_.load()); }

SimulatedCardState SimulatedCard::state(int32_t card) const {
    std::lock_guard lock(mutex_);
    const CardDecoder* d = decoderOf(card);
    return d ? d->state() : SimulatedCardState{};
}

}  // namespace kelvari
