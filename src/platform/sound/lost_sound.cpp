#include "platform/sound/lost_sound.h"

namespace kelvari {
namespace {

// A real-time source hands over at most the time that passed plus what its own buffers held
// back, which a burst at the start may deliver at once.
constexpr uint64_t kBurstMs = 2000;

}  // namespace

std::string lostSoundMessage(uint64_t lostFrames, unsigned rate, uint64_t runningMs,
                             const std::string& path) {
    if (lostFrames == 0) return {};
    // In two steps so that no count overflows the product.
    const uint64_t lostMs =
        rate == 0 ? UINT64_MAX : lostFrames / rate * 1000 + lostFrames % rate * 1000 / rate;
    const uint64_t possibleMs =
        runningMs > UINT64_MAX - kBurstMs ? UINT64_MAX : runningMs + kBurstMs;
    if (lostMs > possibleMs)
        return "The sound source delivered faster than real time: the sound that did not fit was "
               "dropped from " +
               path + ".";
    return "The disk was too slow: " + std::to_string(lostMs) + " ms of sound are missing from " +
           path + ".";
}

}  // namespace kelvari
