#pragma once
// One tick of the tray icon's animation and stereo indicator (every 10 ms).
#include <cstdint>
#include <functional>
#include <optional>

namespace kelvari {

struct RadioState;

// Advances `animCounter` (0 to 30) and gives the picture index to show, or nothing when the
// icon is to be left as it is (muted, or the counter at 30). `stereoPresent` is asked only for
// a family that reports stereo (through the dispatch); every other card counts as stereo.
std::optional<int> TrayAnimationTick(int32_t animTray, int32_t& animCounter, bool muted,
                                     int32_t card, const std::function<int()>& stereoPresent);

// The same on the radio state's AnimTray, AnimCounter and Card.
std::optional<int> TrayAnimationTick(RadioState& state, bool muted,
                                     const std::function<int()>& stereoPresent);

}  // namespace kelvari
