/*
 * Turns ticks into picture numbers in two stages: the tick function counts and picks a frame by
 * the counter and stereo, and TrayPicturePace holds frames back for a slow host. The pace
 * remembers only the last picture it gave out and when.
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
    // The counter has already moved, so the animation does not stand still while muted.
    if (muted) return std::nullopt;
    const CardFamily* family = cardFamily(card);
    // A card without a family counts as stereo; a reporting family without a callback counts as
    // mono.
    const bool stereo =
        family && family->reportsStereo() ? (stereoPresent && stereoPresent() == 1) : true;
    if (animCounter <= 9) return stereo ? 2 : 0;
    if (animCounter <= 19) return stereo ? 5 : 3;
    if (animCounter <= 29) return stereo ? 6 : 4;
    return std::nullopt;
}

std::optional<int> TrayAnimationTick(RadioState& state, bool muted,
                                     const std::function<int()>& stereoPresent) {
    return TrayAnimationTick(state.AnimTray, state.AnimCounter, muted, state.Card.load(),
                             stereoPresent);
}

namespace {

// The animation's frames by the state they show; picture 1 (muted) is a state of its own.
constexpr int kMonoFrames[] = {0, 3, 4};
constexpr int kStereoFrames[] = {2, 5, 6};

const int* framesOf(int picture) {
    for (const int* frames : {kMonoFrames, kStereoFrames})
        for (int i = 0; i < 3; ++i)
            if (frames[i] == picture) return frames;
    return nullptr;
}

}  // namespace

std::optional<int> TrayPicturePace::next(int wanted, int64_t nowMs) {
    if (wanted == shown_) return std::nullopt;
    const int* frames = framesOf(wanted);
    // Picture 1 is in neither list, so muting and unmuting are never held back.
    const bool sameState = shown_ >= 0 && frames && frames == framesOf(shown_);
    int picture = wanted;
    if (gapMs_ > 0 && sameState) {
        if (nowMs - shownAt_ < gapMs_) return std::nullopt;
        // The frame after the shown one: a slow host still sees the animation's order.
        int i = 0;
        while (frames[i] != shown_) ++i;
        // With 2 shown and 6 wanted, this gives 5.
        picture = frames[(i + 1) % 3];
    }
    shown_ = picture;
    shownAt_ = nowMs;
    return picture;
}

}  // namespace kelvari
