// Zoltrix: the level is written as an absolute byte; tuning clocks 45 bits of a 64-bit word,
// most significant first. The frequency count comes from two doubles, as the card's original
// software computed it, so it is one off for some frequencies; that count is what is sent.
#include <cmath>

#include "drivers/card_driver.h"

namespace kelvari {
namespace {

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
    c.write(c.state.CardVolume.load());
    c.pause(10000);
    c.read(2);
}

void Tune(CardContext& c, uint32_t frequency) {
    const uint64_t f = frequencyCount(frequency);
    c.write(0x00);
    c.write(0x00);
    c.read(3);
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

void Mute(CardContext& c) {
    c.write(0x00);
    c.write(0x00);
    c.write(0x03);
}

void SetVolume(CardContext& c, uint8_t level) {
    c.state.CardVolume.store(level);
    Unmute(c);
}

uint8_t ProbeNoSignal(CardContext& c) {
    c.write(0x00);
    c.write(c.state.CardVolume.load());
    c.pause(10000);
    const uint8_t a = c.read();
    c.pause(1000);
    const uint8_t b = c.read();
    return (a == b && a == 0xDF) ? 0 : 1;
}

}  // namespace

const CardOperations kZoltrixOperations = {Tune, Mute, Unmute, SetVolume, ProbeNoSignal, nullptr};

}  // namespace kelvari
