#include "core/tray_animation.h"

#include <gtest/gtest.h>

#include "core/radio_state.h"

namespace kelvari {
namespace {

// Counter before the tick, card, stereo report, expected counter after, expected picture
// (-1: left unchanged).
struct Case {
    int32_t animTray;
    int32_t counter;
    int32_t card;
    int stereo;
    int32_t counterAfter;
    int picture;
};

TEST(TrayAnimation, FollowsTheTable) {
    const Case cases[] = {
        // Animation off: counter held at 0, Aztech follows the stereo report.
        {0, 0, Aztech, 1, 0, 2},
        {0, 0, Aztech, 0, 0, 0},
        {0, 17, Aztech, 0, 0, 0},  // turned off mid-cycle: reset at once
        {2, 5, Aztech, 1, 0, 2},   // only exactly 1 animates
        // Animation on, Aztech without stereo: 0, 3, 4 and the tick held at 30.
        {1, 0, Aztech, 0, 1, 0},
        {1, 8, Aztech, 0, 9, 0},
        {1, 9, Aztech, 0, 10, 3},
        {1, 18, Aztech, 0, 19, 3},
        {1, 19, Aztech, 0, 20, 4},
        {1, 28, Aztech, 0, 29, 4},
        {1, 29, Aztech, 0, 30, -1},
        {1, 30, Aztech, 0, 0, 0},
        // With stereo: 2, 5, 6.
        {1, 9, Aztech, 1, 10, 5},
        {1, 19, Aztech, 1, 20, 6},
        // A report other than exactly 1 is no stereo.
        {0, 0, Aztech, 2, 0, 0},
        // Every other card counts as stereo, whatever it would say.
        {0, 0, RadioTrack, 0, 0, 2},
        {1, 9, RadioTrack2, 0, 10, 5},
        {1, 19, Zoltrix, 0, 20, 6},
        {1, 0, RadioReveal, 0, 1, 2},
        {0, 0, 7, 0, 0, 2},
    };
    for (const Case& c : cases) {
        int32_t counter = c.counter;
        int asked = 0;
        const auto picture = TrayAnimationTick(c.animTray, counter, false, c.card, [&] {
            ++asked;
            return c.stereo;
        });
        SCOPED_TRACE(testing::Message() << "AnimTray " << c.animTray << " counter " << c.counter
                                        << " card " << c.card << " stereo " << c.stereo);
        EXPECT_EQ(counter, c.counterAfter);
        EXPECT_EQ(picture.value_or(-1), c.picture);
        // The card is asked on Aztech only, once a tick (at 30 too: the read comes first).
        EXPECT_EQ(asked, c.card == Aztech ? 1 : 0);
    }
}

TEST(TrayAnimation, MutedAdvancesTheCounterAndLeavesThePicture) {
    int32_t counter = 30;
    int asked = 0;
    auto stereo = [&] {
        ++asked;
        return 1;
    };
    EXPECT_FALSE(TrayAnimationTick(1, counter, true, Aztech, stereo).has_value());
    EXPECT_EQ(counter, 0);
    EXPECT_FALSE(TrayAnimationTick(1, counter, true, Aztech, stereo).has_value());
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(asked, 0);  // no card read while muted
}

TEST(TrayAnimation, OneCycleIsThirtyOneTicks) {
    RadioState state;
    state.AnimTray = 1;
    state.Card = RadioTrack;
    std::vector<int> pictures;
    for (int i = 0; i < 62; ++i)
        pictures.push_back(TrayAnimationTick(state, false, {}).value_or(-1));
    // Ticks start from counter 0, so the first shows counter 1.
    EXPECT_EQ(pictures[0], 2);
    EXPECT_EQ(pictures[8], 2);
    EXPECT_EQ(pictures[9], 5);
    EXPECT_EQ(pictures[19], 6);
    EXPECT_EQ(pictures[29], -1);
    EXPECT_EQ(pictures[30], 2);
    for (int i = 0; i < 31; ++i) EXPECT_EQ(pictures[i], pictures[i + 31]) << i;
}

// The pictures a slow tray host gets: (time, wanted) in, what is shown out (-1: nothing new).
TEST(TrayPicturePace, FramesOneAGapInOrderStateAtOnce) {
    struct Step {
        int64_t at;
        int wanted;
        int shown;
    };
    const Step steps[] = {
        {0, 0, 0},                    // the first picture at once
        {10, 2, 2},                   // mono to stereo: a state, at once
        {100, 5, -1},                 // a frame within the gap: held
        {990, 5, -1},  {1010, 5, 5},  // the gap over: the next frame
        {1500, 2, -1},                // the animation went round meanwhile
        {2010, 2, 6},                 // still the next frame in order, not the wanted one
        {2020, 6, -1},                // what is shown is not sent again
        {2100, 1, 1},                 // muted: at once
        {2110, 0, 0},                 // playing again, mono: at once
        {2120, 3, -1}, {3110, 3, 3}, {3120, 5, 5},  // stereo came: at once
    };
    TrayPicturePace pace;
    pace.setGap(1000);
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "at " << step.at << " wanting " << step.wanted);
        EXPECT_EQ(pace.next(step.wanted, step.at).value_or(-1), step.shown);
    }
}

TEST(TrayPicturePace, WithoutAGapEveryChangePasses) {
    TrayPicturePace pace;
    RadioState state;
    state.AnimTray = 1;
    state.Card = RadioTrack;
    int changes = 0;
    for (int tick = 0; tick < 310; ++tick) {
        const auto picture = TrayAnimationTick(state, false, {});
        if (picture && pace.next(*picture, tick * 10)) ++changes;
    }
    EXPECT_EQ(changes, 31);  // the first, then ten cycles of 5, 6, 2: the 10 ms pace untouched

    // The same on a one-second gap: one change a second.
    TrayPicturePace slow;
    slow.setGap(1000);
    changes = 0;
    for (int tick = 0; tick < 1000; ++tick) {
        const auto picture = TrayAnimationTick(state, false, {});
        if (picture && slow.next(*picture, tick * 10)) ++changes;
    }
    EXPECT_EQ(changes, 10);  // the first at once, then one each second of the ten
}

}  // namespace
}  // namespace kelvari
