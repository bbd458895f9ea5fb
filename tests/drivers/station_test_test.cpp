// What counts as a station on a radio device, learnt from the readings the way each kind of
// driver reports them.
#include "drivers/station_test.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvari {
namespace {

// Strengths run from 0 to 65535. A lone zero teaches nothing; full scale means TwoValued in mono
// but StereoOnly in stereo; a strength in between means Scaled, unless the last field is nonzero,
// which makes it Afc.
TEST(StationTest, LearnsTheShapeFromTheReadingsAndJudgesByIt) {
    struct Case {
        const char* driver;
        std::vector<TunerReading> readings;  // learnt in order
        SignalShape shape;
        TunerReading judged;
        bool station;
    } cases[] = {
        {"nothing heard yet", {{0, false, 0}}, SignalShape::Unknown, {0, false, 0}, false},
        {"tea575x: tuned or not",
         {{0, false, 0}, {65535, false, 0}},
         SignalShape::TwoValued,
         {65535, false, 0},
         true},
        {"dsbr100: full scale only in stereo",
         {{0, false, 0}, {65535, true, 0}},
         SignalShape::StereoOnly,
         {65535, true, 0},
         true},
        {"dsbr100: its mono stations read as noise",
         {{0, false, 0}, {65535, true, 0}},
         SignalShape::StereoOnly,
         {0, false, 0},
         false},
        {"si470x: 31 dBuV passes, though under half scale",
         {{8730, false, 0}},
         SignalShape::Scaled,
         {27063, false, 0},
         true},
        {"si470x: 25 dBuV is noise",
         {{8730, false, 0}},
         SignalShape::Scaled,
         {21825, false, 0},
         false},
        {"vivid: on the station",
         {{0, false, 0}, {49151, true, -200}},
         SignalShape::Afc,
         {65535, true, 0},
         true},
        {"vivid: strong but 30 kHz off",
         {{49151, true, -200}},
         SignalShape::Afc,
         {26214, false, 30000},
         false},
        {"an AFC 25 kHz off still counts",
         {{49151, true, -200}},
         SignalShape::Afc,
         {32768, true, -25000},
         true},
    };
    // station() learns from a reading as well as judging it, so the learning loop drops its
    // results, and the shape is checked before the judged reading can add to it. The si470x cases
    // hold the default threshold between 21825 (33.3 % of 65535, refused) and 27063 (41.3 %,
    // accepted).
    for (const Case& c : cases) {
        StationTest test;
        for (const TunerReading& r : c.readings) test.station(r);
        EXPECT_EQ(test.shape(), c.shape) << c.driver;
        EXPECT_EQ(test.station(c.judged), c.station) << c.driver;
    }
}

// The steps share one StationTest, so their order matters: each setting stays in force until the
// next call changes it.
TEST(StationTest, TheSensitivityMovesTheThresholdWithinItsRangeAndAResetForgetsTheShape) {
    StationTest test;
    const TunerReading weak{20000, false, 0};  // 30 % of full scale
    EXPECT_FALSE(test.station(weak));
    // At 30 the threshold is about 19660 of 65535, just under the weak reading's 20000, which the
    // default refused.
    test.setSensitivity(30);
    EXPECT_TRUE(test.station(weak));
    // Settings outside the range are clamped to its nearest end, not refused: 0 becomes the
    // minimum and 100 the maximum.
    test.setSensitivity(0);
    EXPECT_EQ(test.sensitivity(), StationTest::kMinSensitivity);
    test.setSensitivity(100);
    EXPECT_EQ(test.sensitivity(), StationTest::kMaxSensitivity);
    // Full scale passes even the strictest setting: two-valued tuners know nothing finer.
    EXPECT_TRUE(test.station({65535, false, 0}));
    // Called only to teach: an offset of 5000 turns the shape to Afc even after readings that had
    // none.
    test.station({30000, false, 5000});
    EXPECT_EQ(test.shape(), SignalShape::Afc);
    test.reset();
    EXPECT_EQ(test.shape(), SignalShape::Unknown);
    EXPECT_EQ(test.sensitivity(), StationTest::kMaxSensitivity) << "the user's setting stays";
}

}  // namespace
}  // namespace kelvari
