// Aztech / Packard Bell: one byte at the base port clocks a 24-bit tuner word and sets the volume.
#include "drivers/card_driver.h"

namespace kelvari {
namespace {

void sendBit(CardContext& c, bool one) {
    const uint8_t low = one ? 0x82 : 0x02;
    const uint8_t high = one ? 0xC2 : 0x42;
    c.io.WritePort(c.port(), low);
    c.io.WritePort(c.port(), low);
    c.io.WritePort(c.port(), high);
    c.io.WritePort(c.port(), high);
}

void Unmute(CardContext& c) {
    const uint8_t level = c.state.CardVolume.load();
    c.io.WritePort(c.port(), level);
    c.io.WritePort(c.port(), level);
}

void Tune(CardContext& c, uint32_t frequency) {
    const uint32_t word = (frequency + 10700000u) / 100000u;
    for (int i = 0; i < 14; ++i) sendBit(c, (word >> i) & 1u);
    sendBit(c, false);
    sendBit(c, false);
    sendBit(c, c.state.StereoWanted != 1);
    for (int i = 0; i < 6; ++i) sendBit(c, false);
    sendBit(c, true);
    c.io.WritePort(c.port(), 0x00);
    c.io.WritePort(c.port(), c.state.CardVolume.load());
}

void Mute(CardContext& c) {
    c.io.WritePort(c.port(), 0x00);
    c.io.WritePort(c.port(), 0x00);
}

void SetVolume(CardContext& c, uint8_t level) {
    c.state.CardVolume.store(level);
    Unmute(c);
}

uint8_t StereoPresent(CardContext& c) { return (c.io.ReadPort(c.port()) & 0x01) == 0 ? 1 : 0; }

uint8_t ProbeNoSignal(CardContext& c) {
    const uint8_t first = c.io.ReadPort(c.port());
    c.io.Pause(1000);
    const uint8_t second = c.io.ReadPort(c.port());
    return (first == second && (first & 0x02) != 0) ? 1 : 0;
}

}  // namespace

const CardDriver kAztechDriver = {Tune, Mute, Unmute, SetVolume, ProbeNoSignal, StereoPresent};

}  // namespace kelvari
