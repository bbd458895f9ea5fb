// AIMSLab RadioTrack II: the same volume pulses as the RadioTrack, a 25-bit transfer sent most
// significant bit first, and a signal sample that writes nothing.
#include "drivers/aimslab_volume.h"

namespace kelvari {
namespace {

void SendZeroBit(CardContext& c) {
    c.write(0x01);
    c.write(0x03);
    c.write(0x01);
}

void SendOneBit(CardContext& c) {
    c.write(0x05);
    c.write(0x07);
    c.write(0x05);
}

void Tune(CardContext& c, uint32_t frequency) {
    const uint32_t f10 = frequency / 10000u;
    const uint32_t word = (4u * f10) / 5u + 856u;
    c.write(0xC8);
    c.write(0xC9);
    c.write(0xC9);
    for (int i = 0; i < 10; ++i) SendZeroBit(c);
    for (int n = 14; n >= 0; --n) {
        if ((word >> n) & 1u)
            SendOneBit(c);
        else
            SendZeroBit(c);
    }
    c.write(0xC8);
}

void Mute(CardContext& c) { c.write(0x01); }

void SetVolume(CardContext& c, uint8_t level) { aimslab::SetVolume(c, level, 0xC8); }

void Unmute(CardContext& c) {
    c.write(0x00);
    c.write(0xC8);
}

uint8_t ProbeNoSignal(CardContext& c) {
    c.pause(350000);
    const uint8_t v = c.read();
    c.pause(10000);
    return v == 0xFA ? 1 : 0;
}

}  // namespace

const CardOperations kRadioTrack2Operations = {Tune,      Mute,          Unmute,
                                               SetVolume, ProbeNoSignal, nullptr};

}  // namespace kelvari
