// RadioReveal: one byte at the base port carries the serial tuner bits, the audio switch and
// the volume pulses. The driver remembers whether it muted the card, because every byte it
// writes must carry the audio bit accordingly.
#include "drivers/card_driver.h"

namespace kelvari {
namespace {

void sendBit(CardContext& c, bool one) {
    const uint8_t audio = c.RevealMuted == 1 ? 0x00 : 0x08;
    const uint8_t data = one ? 0x04 : 0x00;
    c.write(uint8_t(0xD1 | audio | data));
    c.write(uint8_t(0xD3 | audio | data));
    c.pause(1000);
}

// The frequency plus the 10.7 MHz intermediate frequency in 50 kHz steps, so that every dial
// step has its own word (1964 at 87.5 MHz, 2374 at 108 MHz).
uint32_t tuneWord(uint32_t frequency) { return (frequency / 10000u + 1070u) / 5u; }

void Tune(CardContext& c, uint32_t frequency) {
    const uint32_t word = tuneWord(frequency);
    sendBit(c, false);
    for (int i = 0; i < 13; ++i) sendBit(c, (word >> i) & 1u);
    for (int i = 0; i < 7; ++i) sendBit(c, false);
    sendBit(c, true);
    sendBit(c, false);
    sendBit(c, true);
    c.write(c.RevealMuted == 1 ? 0xD0 : 0xD8);
}

void Mute(CardContext& c) {
    c.RevealMuted = 1;
    c.write(0xD0);
}

void Unmute(CardContext& c) {
    c.RevealMuted = 0;
    c.write(0xD8);
}

void stepUp(CardContext& c) {
    c.write(0x98);
    c.pause(100000);
    c.write(0xD8);
}

void stepDown(CardContext& c) {
    c.write(0x58);
    c.pause(100000);
    c.write(0xD8);
}

void SetVolume(CardContext& c, uint8_t level) {
    const int current = c.state.CardVolume.load();
    if (level == current) {
        if (c.RevealMuted == 1) {
            c.RevealMuted = 0;
            c.write(0xD8);
        }
        return;
    }
    if (level == 0) {
        c.write(0x48);
        c.pause(2000000);
        c.write(0xD0);
        c.state.CardVolume.store(0);
        return;
    }
    c.RevealMuted = 0;
    if (level > current)
        for (int i = current; i < level; ++i) stepUp(c);
    else
        for (int i = level; i < current; ++i) stepDown(c);
    c.state.CardVolume.store(level);
}

uint8_t ProbeNoSignal(CardContext& c) { return (c.read() & 0x02) ? 1 : 0; }

}  // namespace

const CardOperations kRadioRevealOperations = {Tune,      Mute,          Unmute,
                                               SetVolume, ProbeNoSignal, nullptr};

}  // namespace kelvari
