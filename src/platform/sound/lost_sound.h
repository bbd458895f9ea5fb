#pragma once
// What a recording says about the sound it had to drop.
#include <cstdint>
#include <string>

namespace kelvari {

// Empty for no lost frame. Otherwise the lost time, counted in frames and converted with the
// sound's own rate; a count the recording's running time cannot hold (a source that delivers
// faster than real time, whose dropped frames are no time missing from the air) is said as
// such, never as an absurd figure.
std::string lostSoundMessage(uint64_t lostFrames, unsigned rate, uint64_t runningMs,
                             const std::string& path);

// lost + count, held at the largest count instead of wrapping.
inline uint64_t addLostFrames(uint64_t lost, uint64_t count) {
    return lost > UINT64_MAX - count ? UINT64_MAX : lost + count;
}

}  // namespace kelvari
