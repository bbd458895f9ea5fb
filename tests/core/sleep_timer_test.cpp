/*
 * Checks the sleep timer against a clock that the tests move by hand, so hours pass without
 * waiting. set() starts the countdown from the present moment, hint() and remaining() show what is
 * left, and expired() reports the end once and turns the timer off.
 */
#include "core/sleep_timer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kelvari {
namespace {

using namespace std::chrono_literals;

// The returned function holds a pointer to this object, so the FakeClock must stay in place and
// outlive the timer that uses it. The tests declare it first for that reason.
struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    SleepTimer::Clock clock() {
        return [this] { return now; };
    }
};

TEST(SleepTimer, RunsOutOnceAtItsTimeAndCountsDownInTheHint) {
    FakeClock c;
    SleepTimer timer(c.clock());
    EXPECT_FALSE(timer.active());
    EXPECT_EQ(timer.hint(), "");
    timer.set(15);
    EXPECT_EQ(timer.minutes(), 15);
    EXPECT_EQ(timer.hint(), "Sleep in 15 min");
    c.now += 60s + 1ms;
    EXPECT_EQ(timer.hint(), "Sleep in 14 min");  // 13:59 left, rounded up
    EXPECT_FALSE(timer.expired());
    c.now += 13min + 58s;
    // 14:58.001 have passed and 1.999 s are left, which remaining() rounds up to 2 s.
    EXPECT_EQ(timer.remaining(), 2s);
    EXPECT_EQ(timer.hint(), "Sleep in 2 s");
    c.now += 1998ms;
    EXPECT_FALSE(timer.expired());
    c.now += 1ms;
    // The first call that finds the time over also clears the timer, so the second returns false.
    // A caller has to act on the one true result.
    EXPECT_TRUE(timer.expired());
    EXPECT_FALSE(timer.expired());
    EXPECT_FALSE(timer.active());
    EXPECT_EQ(timer.minutes(), 0);
    EXPECT_EQ(timer.remaining(), 0s);
}

// Whole minutes left are rounded up, so the hint never shows less than is left; the last
// minute counts seconds.
TEST(SleepTimer, TheHintRoundsTheMinutesLeftUp) {
    const struct {
        std::chrono::milliseconds after;  // since choosing 15 minutes
        const char* hint;
    } cases[] = {
        {0s, "Sleep in 15 min"},   {1s, "Sleep in 15 min"},        {59s, "Sleep in 15 min"},
        {60s, "Sleep in 14 min"},  {13min + 1s, "Sleep in 2 min"}, {13min + 59s, "Sleep in 2 min"},
        {14min, "Sleep in 1 min"}, {14min + 1s, "Sleep in 59 s"},  {15min - 1ms, "Sleep in 1 s"},
    };
    // The change to seconds comes below one full minute: 60 s left still read as 1 min, 59 s as
    // seconds. With 1 ms left the hint says 1 s, not 0.
    for (const auto& c : cases) {
        FakeClock clock;
        SleepTimer timer(clock.clock());
        timer.set(15);
        clock.now += c.after;
        EXPECT_EQ(timer.hint(), c.hint) << c.after.count() << " ms after";
    }
}

TEST(SleepTimer, SettingAgainRestartsAndZeroTurnsItOff) {
    FakeClock c;
    SleepTimer timer(c.clock());
    timer.set(30);
    c.now += 20min;
    timer.set(30);  // from now, not from the first setting
    c.now += 20min;
    EXPECT_FALSE(timer.expired());
    EXPECT_EQ(timer.remaining(), 10min);
    timer.set(0);
    c.now += 1h;
    EXPECT_FALSE(timer.expired());
    EXPECT_EQ(timer.hint(), "");
}

// Both ends, 0 and 1440 minutes, are valid, and 0 means off. The values just beyond them, -1 and
// 1441, throw.
TEST(SleepTimer, RefusesMinutesOutsideADay) {
    SleepTimer timer;
    for (int bad : {-1, 24 * 60 + 1}) EXPECT_THROW(timer.set(bad), std::invalid_argument) << bad;
    timer.set(24 * 60);
    EXPECT_TRUE(timer.active());
}

}  // namespace
}  // namespace kelvari
