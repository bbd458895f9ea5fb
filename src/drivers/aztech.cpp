// Aztech / Packard Bell: one byte at the base port clocks a 24-bit tuner word and sets the volume.
#include "drivers/card_driver.h"
#include "drivers/serial_word.h"

namespace kelvari {
namespace {

void Unmute(CardContext& c) {
    const uint8_t level = c.state.CardVolume.load();
    c.write(level);
    c.write(level);
}

void Tune(CardContext& c, uint32_t frequency) {
    // The frequency plus the 10.7 MHz intermediate frequency, in 100 kHz.
    const uint32_t count = (frequency + 10700000u) / 100000u;
    const bool mono = c.state.StereoWanted != 1;
    const uint32_t word = (count & aztech::kCountMask) | (uint32_t(mono) << aztech::kMonoWordBit) |
                          (1u << aztech::kEndWordBit);
    sendSerialWord(c, aztech::kSerial, {0x00, 2, 0}, word);
    c.write(0x00);
    c.write(c.state.CardVolume.load());
}

void Mute(CardContext& c) {
    c.write(0x00);
    c.write(0x00);
}

void SetVolume(CardContext& c, uint8_t level) {
    c.state.CardVolume.store(level);
    Unmute(c);
}

uint8_t StereoPresent(CardContext& c) { return (c.read() & aztech::kMonoBit) == 0 ? 1 : 0; }

uint8_t ProbeNoSignal(CardContext& c) {
    const uint8_t first = c.read();
    c.pause(1000);
    const uint8_t second = c.read();
    return (first == second && (first & aztech::kNoSignalBit) != 0) ? 1 : 0;
}

}  // namespace

// Four levels; above the slider's 15 there is none.
std::optional<uint8_t> aztechVolumeLevel(int32_t position) {
    if (position <= 3) return 0;
    if (position <= 7) return 1;
    if (position <= 11) return 4;
    if (position <= 15) return 5;
    return std::nullopt;
}

const CardOperations kAztechOperations = {Tune,      Mute,          Unmute,
                                          SetVolume, ProbeNoSignal, StereoPresent};

}  // namespace kelvari
