#pragma once
// One card family's tuner as the simulated card sees it: it decodes the family's writes and
// answers its reads. Offsets are relative to the card's base port.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/card/card_facts.h"
#include "platform/simulated_card/band.h"

namespace kelvari {

struct SimulatedCardState {
    uint32_t frequency = 0;    // Hz, as the card decoded it (to the family's step); 0 = never tuned
    bool stereoWanted = true;  // only Aztech carries the choice
    int volume = 0;            // the family's level
    bool muted = true;
};

std::string describe(
    const SimulatedCardState& s);  // "frequency 100000000 stereo 1 volume 1 muted 0"

class CardDecoder {
  public:
    virtual ~CardDecoder() = default;
    virtual void write(uint16_t offset, uint8_t value) = 0;
    virtual uint8_t read(uint16_t offset, const Band& band) = 0;
    virtual void pause(int32_t /*count*/) {}
    virtual SimulatedCardState state() const = 0;
};

// Null for a family without a simulated card yet.
std::unique_ptr<CardDecoder> makeCardDecoder(int32_t card);

std::unique_ptr<CardDecoder> makeAztechDecoder();
std::unique_ptr<CardDecoder> makeRadioTrackDecoder();
std::unique_ptr<CardDecoder> makeRadioTrack2Decoder();
std::unique_ptr<CardDecoder> makeZoltrixDecoder();
std::unique_ptr<CardDecoder> makeRadioRevealDecoder();

}  // namespace kelvari
