// Zoltrix: the level is written as an absolute byte; tuning clocks 45 bits of a 64-bit word,
// most significant first. The frequency count comes from two doubles, as the card's original
// software computed it, so it is one off for some frequencies; that count is what is sent.
#include <cmath>

#include "drivers/card_driver.h"

namespace kelvari {
namespace {

void write(CardContext& c, uint8_t value) { c.io.WritePort(c.port(), value); }

// trunc((m - r) × 200) in exact arithmetic, m being the double nearest F10 / 100 and r the double
// nearest 88.05. With dm = m - F10/100 and dr = r - 88.05 the exact product is
// 2 × (F10 - 8805) + 200 × (dm - dr), and the second term is far below 1, so only its sign
// decides the truncation. fma yields 100 × dm and 100 × dr without rounding (both are small
// multiples of the doubles' last place), so this holds on every IEEE platform.
int32_t offsetCount(uint32_t f10) {
    const double m = double(f10) / 100.0;
    const double r = 88.05;
    const double dm100 = std::fma(m, 100.0, -double(f10));
    const double dr100 = std::fma(r, 100.0, -8805.0);
    int64_t v = 2 * (int64_t(f10) - 8805);
    if (v > 0 && dm100 < dr100) --v;
    if (v < 0 && dm100 > dr100) ++v;
    return int32_t(v);
}

uint16_t frequencyCount(uint32_t frequency) {
    return uint16_t(offsetCount(frequency / 10000u) + 19740);
}

void Unmute(CardContext& c) {
    write(c, c.state.CardVolume.load());
    c.io.Pause(10000);
    c.io.ReadPort(uint16_t(c.port() + 2));
}

void Tune(CardContext& c, uint32_t frequency) {
    const uint64_t f = frequencyCount(frequency);
    write(c, 0x00);
    write(c, 0x00);
    c.io.ReadPort(uint16_t(c.port() + 3));
    write(c, 0x40);
    write(c, 0xC0);
    uint64_t w = 0xC480402C10080000ull ^ ((f & 0xFFu) << 47) ^ ((f & 0xFF00u) << 30);
    for (int i = 0; i < 45; ++i) {
        if (w >> 63) {
            write(c, 0x80);
            write(c, 0x00);
            write(c, 0x80);
        } else {
            write(c, 0xC0);
            write(c, 0x40);
            write(c, 0xC0);
        }
        w <<= 1;
    }
    write(c, 0x80);
    write(c, 0xC0);
    write(c, 0x40);
    c.io.Pause(20000);
    Unmute(c);
}

void Mute(CardContext& c) {
    write(c, 0x00);
    write(c, 0x00);
    write(c, 0x03);
}

void SetVolume(CardContext& c, uint8_t level) {
    c.state.CardVolume.store(level);
    Unmute(c);
}

uint8_t ProbeNoSignal(CardContext& c) {
    write(c, 0x00);
    write(c, c.state.CardVolume.load());
    c.io.Pause(10000);
    const uint8_t a = c.io.ReadPort(c.port());
    c.io.Pause(1000);
    const uint8_t b = c.io.ReadPort(c.port());
    return (a == b && a == 0xDF) ? 0 : 1;
}

}  // namespace

const CardDriver kZoltrixDriver = {Tune, Mute, Unmute, SetVolume, ProbeNoSignal, nullptr};

}  // namespace kelvari
