// Zoltrix: the level is written as an absolute byte; tuning clocks 45 bits of a 64-bit word,
// most significant first. As the kernel's driver for the card does, the count is the frequency
// plus the 10.7 MHz intermediate frequency in 5 kHz steps, the mute is two zeros confirmed by a
// read of base + 3, and a level 1 to 15 is written as the byte below it: the byte 0 is the
// quietest sound, so level 0 is the mute.
#include "drivers/card_driver.h"

namespace kelvari {
namespace {

uint16_t frequencyCount(uint32_t frequency) { return uint16_t(2u * (frequency / 10000u) + 2140u); }

uint8_t levelByte(uint8_t level) { return level == 0 ? 0 : uint8_t(level - 1); }

void Mute(CardContext& c) {
    c.write(0x00);
    c.write(0x00);
    c.read(3);
}

void Unmute(CardContext& c) {
    const uint8_t level = c.state.CardVolume.load();
    if (level == 0) {
        Mute(c);
        return;
    }
    c.write(levelByte(level));
    c.pause(10000);
    c.read(2);
}

void Tune(CardContext& c, uint32_t frequency) {
    const uint64_t f = frequencyCount(frequency);
    Mute(c);
    c.write(0x40);
    c.write(0xC0);
    uint64_t w = 0xC480402C10080000ull ^ ((f & 0xFFu) << 47) ^ ((f & 0xFF00u) << 30);
    for (int i = 0; i < 45; ++i) {
        if (w >> 63) {
            c.write(0x80);
            c.write(0x00);
            c.write(0x80);
        } else {
            c.write(0xC0);
            c.write(0x40);
            c.write(0xC0);
        }
        w <<= 1;
    }
    c.write(0x80);
    c.write(0xC0);
    c.write(0x40);
    c.pause(20000);
    Unmute(c);
}

void SetVolume(CardContext& c, uint8_t level) {
    c.state.CardVolume.store(level);
    Unmute(c);
}

uint8_t ProbeNoSignal(CardContext& c) {
    c.write(0x00);
    c.write(levelByte(c.state.CardVolume.load()));
    c.pause(10000);
    const uint8_t a = c.read();
    c.pause(1000);
    const uint8_t b = c.read();
    return (a == b && a == 0xDF) ? 0 : 1;
}

}  // namespace

const CardOperations kZoltrixOperations = {Tune, Mute, Unmute, SetVolume, ProbeNoSignal, nullptr};

}  // namespace kelvari
