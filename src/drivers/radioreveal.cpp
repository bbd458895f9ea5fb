// RadioReveal: one byte at the base port carries the serial tuner bits, the audio switch and
// the volume pulses. The driver remembers whether it muted the card, because every byte it
// writes must carry the audio bit accordingly.
#include "drivers/card_driver.h"
#include "drivers/serial_word.h"

namespace kelvari {
namespace {

// The byte at rest: no volume pulse, the audio bit as the driver's mute flag says.
uint8_t rest(const CardContext& c) {
    return uint8_t(radioreveal::kRest | (c.RevealMuted == 1 ? 0 : radioreveal::kAudioBit));
}

// The frequency plus the 10.7 MHz intermediate frequency in 50 kHz steps, so that every dial
// step has its own word (1964 at 87.5 MHz, 2374 at 108 MHz).
uint32_t tuneWord(uint32_t frequency) { return (frequency / 10000u + 1070u) / 5u; }

void Tune(CardContext& c, uint32_t frequency) {
    using namespace radioreveal;
    const uint32_t word = ((tuneWord(frequency) & kCountMask) << kCountShift) | kMarkerBits;
    sendSerialWord(c, radioreveal::kSerial, {rest(c), 1, 1000}, word);
    c.write(rest(c));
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

uint8_t ProbeNoSignal(CardContext& c) { return (c.read() & radioreveal::kNoSignalBit) ? 1 : 0; }

}  // namespace

const CardOperations kRadioRevealOperations = {Tune,      Mute,          Unmute,
                                               SetVolume, ProbeNoSignal, nullptr};

}  // namespace kelvari
