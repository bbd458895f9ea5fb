// AIMSLab RadioTrack: everything goes through the base port. The tune word is clocked in bit 0
// first; the volume moves only by pulses, so a new level starts from the bottom.
#include "drivers/aimslab_volume.h"

namespace kelvari {
namespace {

void write(CardContext& c, uint8_t value) { c.io.WritePort(c.port(), value); }

void Tune(CardContext& c, uint32_t frequency) {
    const uint32_t f10 = frequency / 10000u;
    const uint32_t word = (2u * f10) / 5u + 10486188u;
    for (int i = 0; i < 24; ++i) {
        const bool one = (word >> i) & 1u;
        const uint8_t low = one ? 0x05 : 0x01;
        const uint8_t high = one ? 0x07 : 0x03;
        write(c, low);
        write(c, low);
        write(c, high);
        write(c, high);
    }
    write(c, 0x00);
    c.io.Pause(10000);
    write(c, 0xC8);
}

void Mute(CardContext& c) {
    write(c, 0x00);
    write(c, 0x00);
}

void Unmute(CardContext& c) {
    write(c, 0x00);
    write(c, 0xC8);
}

uint8_t ProbeNoSignal(CardContext& c) {
    write(c, 0xF8);
    c.io.Pause(200000);
    const uint8_t v = c.io.ReadPort(c.port());
    c.io.Pause(10000);
    write(c, 0xE8);
    return v == 0xFF ? 1 : 0;
}

}  // namespace

const CardDriver kRadioTrackDriver = {Tune,          Mute,   Unmute, aimslab::SetVolume,
                                      ProbeNoSignal, nullptr};

}  // namespace kelvari
