// Aztech / Packard Bell: one byte at the base port clocks a 24-bit tuner word and sets the volume.
#include "drivers/card_driver.h"

namespace kelvari {
namespace {

void sendBit(CardContext& c, bool one) {
    const uint8_t low = one ? 0x82 : 0x02;
    const uint8_t high = one ? 0xC2 : 0x42;
    c.write(low);
    c.write(low);
    c.write(high);
    c.write(high);
}

void Unmute(CardContext& c) {
    const uint8_t level = c.state.CardVolume.load();
    c.write(level);
    c.write(level);
}

void Tune(CardContext& c, uint32_t frequency) {
    const uint32_t word = (frequency + 10700000u) / 100000u;
    for (int i = 0; i < 14; ++i) sendBit(c, (word >> i) & 1u);
    sendBit(c, false);
    sendBit(c, false);
    sendBit(c, c.state.StereoWanted != 1);
    for (int i = 0; i < 6; ++i) sendBit(c, false);
    sendBit(c, true);
    c.write(0x00);
    c.write(c.state.CardVolume.load());
}

void Mute(CardContext& c) {
    c.write(0x00);
    c.write(0x00);
}

void SetVolume(CardContext& c, uint8_t level) {
    c.state.CardVolume.store(level);
    Unmute(c);
}

uint8_t StereoPresent(CardContext& c) { return (c.read() & 0x01) == 0 ? 1 : 0; }

uint8_t ProbeNoSignal(CardContext& c) {
    const uint8_t first = c.read();
    c.pause(1000);
    const uint8_t second = c.read();
    return (first == second && (first & 0x02) != 0) ? 1 : 0;
}

}  // namespace

// Four levels; above the slider's 15 there is none.
std::optional<uint8_t> aztechVolumeLevel(int32_t position) {
    if (position <= 3) return 0;
    if (position <= 7) return 1;
    if (position <= 11) return 4;
    if (position <= 15) return 5;
    return std::nullopt;
}

const CardOperations kAztechOperations = {Tune,      Mute,          Unmute,
                                          SetVolume, ProbeNoSignal, StereoPresent};

}  // namespace kelvari
