#pragma once
// What the card operations read and write of the radio state. The core's RadioState is one of
// these; the fields the sampling thread reads are atomic.
#include <atomic>
#include <cstdint>

namespace kelvari {

struct CardState {
    std::atomic<int32_t> Card{0};
    std::atomic<uint16_t> Port{0x350};  // the base port, for the families reached through ports
    std::atomic<uint8_t> CardVolume{1};
    int32_t StereoWanted = 1;
};

}  // namespace kelvari
