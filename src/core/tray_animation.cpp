/*
 * Turns a tick counter into a picture index. With animTray at 1 the counter runs from 0 to 30 and
 * picks a picture by tens; otherwise it is held at 0, the first picture.
 */
#include "core/tray_animation.h"

#include "core/radio_state.h"
#include "drivers/card_family.h"

namespace kelvari {

std::optional<int> TrayAnimationTick(int32_t animTray, int32_t& animCounter, bool muted,
                                     int32_t card, const std::function<int()>& stereoPresent) {
    if (animTray == 1) {
        ++animCounter;
        if (animCounter > 30) animCounter = 0;
    } else {
        animCounter = 0;
    }
    // Comes after the counter has moved, so the animation keeps its pace while muted.
    if (muted) return std::nullopt;
    const CardFamily* family = cardFamily(card);
    const bool stereo =
        family && family->reportsStereo() ? (stereoPresent && stereoPresent() == 1) : true;
    if (animCounter <= 9) return stereo ? 2 : 0;
    if (animCounter <= 19) return stereo ? 5 : 3;
    if (animCounter <= 29) return stereo ? 6 : 4;
    // Only 30 gets here, one tick in each round of 31.
    return std::nullopt;
}

std::optional<int> TrayAnimationTick(RadioState& state, bool muted,
                                     const std::function<int()>& stereoPresent) {
    return TrayAnimationTick(state.AnimTray, state.AnimCounter, muted, state.Card.load(),
                             stereoPresent);
}

}  // namespace kelvari
