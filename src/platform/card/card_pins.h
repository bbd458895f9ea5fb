#pragma once
// The bits of the base-port byte, named once for the drivers that write them and the simulated
// cards that decode them.
#include <cstdint>

namespace kelvari {

// The 24-bit tuner word of the Aztech, RadioTrack and RadioReveal cards: while `enable` is held,
// the tuner takes `data` on each rising `clock`, the word's bit 0 first; the first byte without
// `enable` ends the transfer. A transfer of any other length is no word.
struct SerialPins {
    uint8_t enable;
    uint8_t clock;
    uint8_t data;
};
inline constexpr int kSerialWordBits = 24;

namespace aztech {
inline constexpr SerialPins kSerial{0x02, 0x40, 0x80};
inline constexpr uint8_t kVolumeBits = 0x05;  // outside a transfer: the level (0, 1, 4 or 5)
// Read back: clear while the station comes in stereo; set while no station is received.
inline constexpr uint8_t kMonoBit = 0x01;
inline constexpr uint8_t kNoSignalBit = 0x02;
// In the tuner word: the frequency count (bits 0 to 13), mono wanted, and the closing 1.
inline constexpr uint32_t kCountMask = 0x3FFF;
inline constexpr int kMonoWordBit = 16;
inline constexpr int kEndWordBit = 23;
}  // namespace aztech

namespace radiotrack {
inline constexpr SerialPins kSerial{0x01, 0x02, 0x04};
// The rest of the byte, in every write but the signal sample's: 0x80 and 0x40 are the volume
// down and up pins, active low, so they stay high but for a pulse (held low they would move the
// volume); 0x10 stays set; 0x08 is the audio switch.
inline constexpr uint8_t kPlaying = 0xD8;
inline constexpr uint8_t kSilent = 0xD0;
// In the tuner word: bits 21 and 23 set, the frequency count in bits 0 to 13.
inline constexpr uint32_t kMarkerBits = 0xA00000;
inline constexpr uint32_t kCountMask = 0x3FFF;
}  // namespace radiotrack

namespace radioreveal {
inline constexpr SerialPins kSerial{0x01, 0x02, 0x04};
inline constexpr uint8_t kAudioBit = 0x08;     // in every byte: the audio is on
inline constexpr uint8_t kRest = 0xD0;         // 0x80, 0x40, 0x10 high: no volume pulse
inline constexpr uint8_t kNoSignalBit = 0x02;  // read back: set while no station is received
// In the tuner word: bits 21 and 23 set, the frequency count in bits 1 to 13.
inline constexpr uint32_t kMarkerBits = 0xA00000;
inline constexpr int kCountShift = 1;
inline constexpr uint32_t kCountMask = 0x1FFF;
}  // namespace radioreveal

}  // namespace kelvari
