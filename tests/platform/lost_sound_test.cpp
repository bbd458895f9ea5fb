// What a recording says about the sound it dropped.
#include "platform/sound/lost_sound.h"

#include <gtest/gtest.h>

namespace kelvari {
namespace {

TEST(LostSound, TheMissingTimeComesFromFramesAtTheSoundsRate) {
    const std::string faster =
        "The sound source delivered faster than real time: the sound that "
        "did not fit was dropped from /r/x.wav.";
    const auto missing = [](const char* ms) {
        return std::string("The disk was too slow: ") + ms +
               " ms of sound are missing from /r/x.wav.";
    };
    struct Case {
        uint64_t lost;
        unsigned rate;
        uint64_t runningMs;
        std::string told;
    } cases[] = {
        {0, 48000, 1000, ""},
        {12000, 48000, 50, missing("250")},  // a burst at the start, within what buffers hold
        {44100 * 3, 44100, 60000, missing("3000")},
        {22050 * 90, 22050, 95000, missing("90000")},  // another rate, its own time
        {1, 48000, 0, missing("0")},
        // An unpaced source: 2171365 s of frames in two minutes is no time missing.
        {uint64_t(2171365290) * 48, 48000, 120000, faster},
        {48000 * 20, 48000, 1000, faster},
        // Counts that would overflow a product of frames and 1000 are no absurd figure.
        {UINT64_MAX, 48000, 120000, faster},
        {UINT64_MAX, 48000, UINT64_MAX, missing("384307168202282325")},
        {100, 0, 1000, faster},  // no rate: no figure, and no division by zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lost) + " frames at " + std::to_string(c.rate));
        EXPECT_EQ(lostSoundMessage(c.lost, c.rate, c.runningMs, "/r/x.wav"), c.told);
    }
}

TEST(LostSound, TheCountHoldsAtItsLargestInsteadOfWrapping) {
    EXPECT_EQ(addLostFrames(5, 7), 12u);
    EXPECT_EQ(addLostFrames(UINT64_MAX - 1, 1), UINT64_MAX);
    EXPECT_EQ(addLostFrames(UINT64_MAX - 1, 480), UINT64_MAX);
    EXPECT_EQ(addLostFrames(UINT64_MAX, UINT64_MAX), UINT64_MAX);
}

}  // namespace
}  // namespace kelvari
