// AIMSLab RadioTrack II: the same volume pulses as the RadioTrack, a 25-bit transfer sent most
// significant bit first, and a signal sample that writes nothing.
#include "drivers/aimslab_volume.h"

namespace kelvari {
namespace {

void write(CardContext& c, uint8_t value) { c.io.WritePort(c.port(), value); }

void SendZeroBit(CardContext& c) {
    write(c, 0x01);
    write(c, 0x03);
    write(c, 0x01);
}

void SendOneBit(CardContext& c) {
    write(c, 0x05);
    write(c, 0x07);
    write(c, 0x05);
}

void Tune(CardContext& c, uint32_t frequency) {
    const uint32_t f10 = frequency / 10000u;
    const uint32_t word = (4u * f10) / 5u + 856u;
    write(c, 0xC8);
    write(c, 0xC9);
    write(c, 0xC9);
    for (int i = 0; i < 10; ++i) SendZeroBit(c);
    for (int n = 14; n >= 0; --n) {
        if ((word >> n) & 1u)
            SendOneBit(c);
        else
            SendZeroBit(c);
    }
    write(c, 0xC8);
}

void Mute(CardContext& c) { write(c, 0x01); }

void Unmute(CardContext& c) {
    write(c, 0x00);
    write(c, 0xC8);
}

uint8_t ProbeNoSignal(CardContext& c) {
    c.io.Pause(350000);
    const uint8_t v = c.io.ReadPort(c.port());
    c.io.Pause(10000);
    return v == 0xFA ? 1 : 0;
}

}  // namespace

const CardDriver kRadioTrack2Driver = {Tune,          Mute,   Unmute, aimslab::SetVolume,
                                       ProbeNoSignal, nullptr};

}  // namespace kelvari
