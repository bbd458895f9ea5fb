// AIMSLab RadioTrack: everything goes through the base port. The tune word is clocked in bit 0
// first; the volume moves only by pulses, so a new level starts from the bottom. Every byte keeps
// the volume pins high (platform/card/card_pins.h): only a pulse may move the volume, never a tune or
// a muted card.
#include "drivers/aimslab_volume.h"
#include "drivers/serial_word.h"

namespace kelvari {
namespace {

using radiotrack::kPlaying;
using radiotrack::kSilent;

void Tune(CardContext& c, uint32_t frequency) {
    const uint32_t f10 = frequency / 10000u;
    // The frequency plus the 10.7 MHz intermediate frequency in 25 kHz steps (428 of them).
    const uint32_t word = radiotrack::kMarkerBits + ((2u * f10) / 5u + 428u);
    sendSerialWord(c, radiotrack::kSerial, {kSilent, 2, 0}, word);
    c.write(kSilent);
    c.pause(10000);
    c.write(kPlaying);
}

void Mute(CardContext& c) {
    c.write(kSilent);
    c.write(kSilent);
}

void Unmute(CardContext& c) {
    c.write(kSilent);
    c.write(kPlaying);
}

void SetVolume(CardContext& c, uint8_t level) { aimslab::SetVolume(c, level, kPlaying); }

uint8_t ProbeNoSignal(CardContext& c) {
    c.write(0xF8);
    c.pause(200000);
    const uint8_t v = c.read();
    c.pause(10000);
    c.write(0xE8);
    return v == 0xFF ? 1 : 0;
}

}  // namespace

const CardOperations kRadioTrackOperations = {Tune,      Mute,          Unmute,
                                              SetVolume, ProbeNoSignal, nullptr};

}  // namespace kelvari
