// What the window's RDS box shows of a station's RDS.
#include "core/station_rds.h"

#include <gtest/gtest.h>

#include "support/fixed_time_zone.h"

namespace kelvari {
namespace {

// Each row compares the whole set of box lines at once: name, clock as HH:MM, programme type,
// radio text and three flags. The first flag is true in the rows where trafficProgramme holds a
// value, be it true or false; the other two follow the programme and the announcement.
TEST(StationRds, TheBoxShowsWhatCameInTheLocalZone) {
    // 3600 seconds east of UTC, so 22:05 UTC has to come out as 23:05, and the last row's 23:30
    // UTC as 00:30.
    const testing::FixedTimeZone cet(3600);
    StationRds full;
    full.name = "JAZZ FM";
    full.programmeType = "Jazz Music";
    full.trafficProgramme = true;
    full.trafficAnnouncement = true;
    full.clock = 1798149600 + 5 * 60;  // 2026-12-24 22:05 UTC
    full.radioText = "Miles Davis - So What";
    // Hands the change a copy, so a row differs from full just in what its lambda touches.
    const auto with = [&](auto change) {
        StationRds rds = full;
        change(rds);
        return rds;
    };
    const struct {
        const char* what;
        StationRds rds;
        RdsBoxLines lines;
    } cases[] = {
        {"nothing yet", {}, {kNoRdsYet, "", "", "", false, false, false}},
        {"everything",
         full,
         {"JAZZ FM", "23:05", "Jazz Music", "Miles Davis - So What", true, true, true}},
        {"no traffic news",
         with([](StationRds& r) { r.trafficProgramme = false; }),
         // TA without TP is another station's announcement: this one is not announcing.
         {"JAZZ FM", "23:05", "Jazz Music", "Miles Davis - So What", true, false, false}},
        {"traffic news, none now",
         with([](StationRds& r) { r.trafficAnnouncement = false; }),
         {"JAZZ FM", "23:05", "Jazz Music", "Miles Davis - So What", true, true, false}},
        {"no clock, no type, a text before the name",
         with([](StationRds& r) {
             r.name.clear();
             r.clock.reset();
             r.programmeType.clear();
             // Reset is not the same as false: without a value the first flag goes out too.
             r.trafficProgramme.reset();
             r.trafficAnnouncement.reset();
         }),
         {kNoRdsYet, "", "", "Miles Davis - So What", false, false, false}},
        {"past midnight in the local zone",
         with([](StationRds& r) { r.clock = 1798149600 + 90 * 60; }),
         {"JAZZ FM", "00:30", "Jazz Music", "Miles Davis - So What", true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rdsBoxLines(c.rds, cet), c.lines);
    }
}

}  // namespace
}  // namespace kelvari
