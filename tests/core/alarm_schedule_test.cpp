// The alarm schedule over a given clock and zone: weekdays, the days summer time starts and ends,
// a clock set back or forward, a resume after suspend, once alarms, the text form and the fade.
#include "core/alarm_schedule.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/fixed_time_zone.h"
#include "support/memory_settings_store.h"

namespace kelvari {
namespace {

using FixedZone = testing::FixedTimeZone;
using testing::CentralEurope;
using testing::utcOf;

// A schedule whose clock is the plain field now, so a test can move time in either direction
// between checks. The clock function holds this rig's address: a copied rig would go on reading
// the first one's clock, so build a fresh rig instead of copying one.
struct ScheduleRig {
    CentralEurope zone;
    UnixTime now = 0;
    AlarmSchedule schedule{[this] { return now; }, zone};

    // The local wall time in the zone, as the instant it first reads so.
    UnixTime local(const CivilDate& d, int hour, int minute, int second = 0) const {
        return localInstant(zone, d, hour, minute) + second;
    }
    int add(const std::string& text) {
        std::string error;
        const auto alarm = parseAlarm(text, error);
        EXPECT_TRUE(alarm) << text << ": " << error;
        return schedule.add(*alarm);
    }
    std::vector<AlarmSchedule::Event> at(UnixTime t) {
        now = t;
        return schedule.check();
    }
};

// Each case sets the clock, adds one alarm and asks when it is next due. The answer has to be
// strictly later than the clock: at 07:00 sharp on Monday 4 January a weekday alarm is due on
// Tuesday, while at 06:59 it is still due that day.
TEST(AlarmSchedule, NextOccurrenceOverWeekdaysAndTheDaysTheClockChanges) {
    const struct {
        const char* alarm;
        CivilDate fromDate;
        int fromHour, fromMinute;
        // A function and not a value, since the zone it needs belongs to the rig built inside the
        // loop. The lambdas capture nothing, which is what lets them convert to this plain
        // pointer.
        UnixTime (*expected)(const CentralEurope&);
        const char* why;
    } cases[] = {
        {"07:00,weekdays",
         {2027, 1, 2},
         12,
         0,
         [](const CentralEurope& z) {
             return localInstant(z, {2027, 1, 4}, 7, 0);
         },
         "Saturday noon: Monday"},
        {"07:00,weekdays",
         {2027, 1, 4},
         6,
         59,
         [](const CentralEurope& z) {
             return localInstant(z, {2027, 1, 4}, 7, 0);
         },
         "a minute before: today"},
        {"07:00,weekdays",
         {2027, 1, 4},
         7,
         0,
         [](const CentralEurope& z) {
             return localInstant(z, {2027, 1, 5}, 7, 0);
         },
         "at its time when set: the next day"},
        {"07:00,mon-fri",
         {2027, 1, 8},
         8,
         0,
         [](const CentralEurope& z) {
             return localInstant(z, {2027, 1, 11}, 7, 0);
         },
         "Friday after it: Monday"},
        {"09:15,sat+sun",
         {2027, 1, 4},
         0,
         0,
         [](const CentralEurope& z) {
             return localInstant(z, {2027, 1, 9}, 9, 15);
         },
         "the weekend"},
        {"06:00,fri-mon",
         {2027, 1, 5},
         0,
         0,
         [](const CentralEurope& z) {
             return localInstant(z, {2027, 1, 8}, 6, 0);
         },
         "a range round the end of the week"},
        {"00:00,daily",
         {2027, 12, 31},
         23,
         59,
         [](const CentralEurope& z) {
             return localInstant(z, {2028, 1, 1}, 0, 0);
         },
         "midnight into the new year"},
        {"02:30,sun",
         {2027, 3, 27},
         12,
         0,
         [](const CentralEurope& z) { return z.summerFrom; },
         "02:30 does not exist on 28 March: at 03:00 summer time, when the clock skips it"},
        {"02:30,sun",
         {2027, 10, 30},
         12,
         0,
         [](const CentralEurope&) {
             // Summer time is two hours ahead of UTC, so the first 02:30 is 00:30 UTC. The second,
             // an hour later at one hour ahead, is 01:30 UTC and must not be the answer.
             return utcOf({2027, 10, 31}, 0, 30);
         },
         "02:30 comes twice on 31 October: the first, in summer time"},
        {"07:00,daily",
         {2027, 3, 27},
         8,
         0,
         [](const CentralEurope&) {
             return utcOf({2027, 3, 28}, 5, 0);
         },
         "07:00 after the change is 05:00 UTC, not 06:00"},
    };
    for (const auto& c : cases) {
        ScheduleRig rig;
        rig.now = rig.local(c.fromDate, c.fromHour, c.fromMinute);
        const int n = rig.add(c.alarm);
        EXPECT_EQ(rig.schedule.nextDue(n), c.expected(rig.zone)) << c.alarm << ": " << c.why;
    }
}

// The limit is exclusive: at 07:00:59 a 07:00 alarm still plays and at 07:01:00 it is reported as
// missed. Either way there is one event for the gap, however many days it covers.
TEST(AlarmSchedule, PlaysUpToAMinuteLateAfterThatIsMissed) {
    const struct {
        int lateSeconds;
        AlarmSchedule::Event::Kind kind;
    } cases[] = {
        {0, AlarmSchedule::Event::Kind::Play},
        {59, AlarmSchedule::Event::Kind::Play},  // a resume just after its time
        {60, AlarmSchedule::Event::Kind::Missed},
        {3 * 86400, AlarmSchedule::Event::Kind::Missed},  // slept three days: one miss
    };
    for (const auto& c : cases) {
        ScheduleRig rig;
        rig.now = rig.local({2027, 1, 4}, 6, 0);
        const int n = rig.add("07:00,daily");
        EXPECT_TRUE(rig.at(rig.local({2027, 1, 4}, 6, 59, 59)).empty());
        // Nothing ran in between: a suspended computer, or a clock set forward.
        const UnixTime due = rig.local({2027, 1, 4}, 7, 0);
        const auto events = rig.at(due + c.lateSeconds);
        ASSERT_EQ(events.size(), 1u) << c.lateSeconds;
        EXPECT_EQ(events[0].kind, c.kind) << c.lateSeconds;
        EXPECT_EQ(events[0].number, n);
        EXPECT_FALSE(events[0].gone);
        EXPECT_TRUE(rig.at(due + c.lateSeconds + 1).empty()) << "once per occurrence";
        // The next occurrence after now, not one of those slept through.
        EXPECT_GT(*rig.schedule.nextDue(n), due + c.lateSeconds);
        // Three days late puts the clock at 07:00 on 7 January, so the two bounds leave 07:00 on
        // the 8th as the one daily time that fits.
        EXPECT_LE(*rig.schedule.nextDue(n), due + c.lateSeconds + 86400);
    }
}

TEST(AlarmSchedule, AClockSetBackNeverPlaysAnOccurrenceAgain) {
    ScheduleRig rig;
    rig.now = rig.local({2027, 1, 4}, 6, 0);
    rig.add("07:00,daily");
    const UnixTime due = rig.local({2027, 1, 4}, 7, 0);
    // Played five seconds late, which uses up today's occurrence. Two minutes back from there is
    // due - 115, where the loop starts, and it checks each second until two minutes past the
    // alarm's time.
    ASSERT_EQ(rig.at(due + 5).size(), 1u);
    // A time server sets the clock back two minutes, then it runs on through 07:00 again.
    for (UnixTime t = due - 115; t <= due + 120; ++t) EXPECT_TRUE(rig.at(t).empty()) << t - due;
    // Tomorrow it plays.
    EXPECT_EQ(rig.at(due + 86400).size(), 1u);
}

TEST(AlarmSchedule, AClockThatWasFarAheadWhenSetCountsFromTheCorrectedTime) {
    ScheduleRig rig;
    rig.now = rig.local({2030, 6, 1}, 12, 0);  // a wrong clock before the time server answered
    // Under the wrong clock the alarm is next due on 2 June 2030, as noon on the 1st is past
    // 07:00.
    const int n = rig.add("07:00,daily");
    // A check that finds the clock more than three years earlier must bring the due time back with
    // it; otherwise the alarm would stay silent until 2030.
    rig.at(rig.local({2027, 1, 4}, 6, 30));
    EXPECT_EQ(rig.schedule.nextDue(n), rig.local({2027, 1, 4}, 7, 0));
    EXPECT_EQ(rig.at(rig.local({2027, 1, 4}, 7, 0)).size(), 1u);
}

TEST(AlarmSchedule, TheHourTheClockShowsTwicePlaysOnce) {
    ScheduleRig rig;
    rig.now = utcOf({2027, 10, 30}, 12, 0);
    rig.add("02:30,daily");
    int plays = 0;
    // From 02:00 summer time to 04:00 winter time, checked each second. 02:30 comes at 00:30 and
    // again at 01:30 UTC, and the second must add nothing.
    for (UnixTime t = utcOf({2027, 10, 31}, 0, 0); t <= utcOf({2027, 10, 31}, 3, 0); ++t)
        plays += int(rig.at(t).size());
    EXPECT_EQ(plays, 1);
}

TEST(AlarmSchedule, OnceAlarmsTakeTheirDayPlayAndGo) {
    ScheduleRig rig;
    rig.now = rig.local({2027, 1, 4}, 8, 0);
    // No days means once, and at 08:00 today's 07:00 is gone, so it takes 5 January. The 09:00
    // alarm still fits in today.
    const int tomorrow = rig.add("07:00");
    const int today = rig.add("09:00,once");
    EXPECT_EQ(rig.schedule.alarms().at(tomorrow).onceDate, (CivilDate{2027, 1, 5}));
    EXPECT_EQ(rig.schedule.alarms().at(today).onceDate, (CivilDate{2027, 1, 4}));
    std::string error;
    // The text is well formed and parses; it is add that refuses it, because a date given outright
    // is not moved on to the next day as a bare 07:00 is.
    EXPECT_THROW(rig.schedule.add(*parseAlarm("07:00,2027-01-04", error)), std::invalid_argument)
        << "a date and time that have passed";

    auto events = rig.at(rig.local({2027, 1, 4}, 9, 0, 10));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].number, today);
    EXPECT_TRUE(events[0].gone);
    EXPECT_EQ(rig.schedule.alarms().count(today), 0u);
    EXPECT_EQ(rig.schedule.add(*parseAlarm("10:00", error)), today) << "its number is free";

    // A once alarm stored with its date, read by a program started after its time.
    MemorySettingsStore store;
    {
        auto key = store.openKey();
        rig.schedule.write(*key, tomorrow);
        key->commit();
    }
    ScheduleRig later;
    later.now = later.local({2027, 1, 5}, 7, 5);
    auto key = store.openKey();
    // load has to accept a date and time that have passed, where add throws, so that the next
    // check can report the alarm as missed and drop it.
    later.schedule.load(AlarmSchedule::read(*key));
    events = later.at(later.now + 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, AlarmSchedule::Event::Kind::Missed);
    EXPECT_TRUE(events[0].gone);
}

TEST(AlarmSchedule, NumbersAreTheStoredValuesAndUnreadableOnesAreKept) {
    MemorySettingsStore store;
    store.values["Alarm2"] = std::string("07:30,mon-fri,3,8,20");
    store.values["Alarm3"] = std::string("7.30 every day");
    store.values["Alarm4"] = int32_t(7);
    store.values["Alarm21"] = std::string("08:00,daily");  // beyond the last number: not ours
    ScheduleRig rig;
    rig.now = rig.local({2027, 1, 4}, 6, 0);
    {
        auto key = store.openKey();
        rig.schedule.load(AlarmSchedule::read(*key));
    }
    ASSERT_EQ(rig.schedule.alarms().size(), 1u);
    EXPECT_EQ(rig.schedule.alarms().at(2).volume, 8);
    EXPECT_EQ(rig.schedule.unreadable().size(), 2u);
    EXPECT_NE(rig.schedule.unreadable().at(3).find("not a time of day"), std::string::npos);
    EXPECT_NE(rig.schedule.unreadable().at(4).find("Invalid data type"), std::string::npos);
    // The lowest free number is 1. The clock stands at 06:00 exactly, and a time equal to now
    // counts as passed.
    EXPECT_EQ(rig.add("06:00"), 1) << "06:00 has come: tomorrow";
    // 2 is a readable alarm, 3 and 4 are held by values that could not be read, so 5 is next.
    // Handing out 3 would put a new alarm over what the user stored there.
    EXPECT_EQ(rig.add("06:00,daily"), 5) << "an unreadable value keeps its number";
    // Readable and unreadable numbers are listed together in one ascending order, the latter with
    // the reason in place of a due time.
    EXPECT_EQ(rig.schedule.listing(),
              "1: 06:00 once on 2027-01-05, the station tuned, the volume set, fade 30 s; "
              "next Tue 2027-01-05 06:00\n"
              "2: 07:30 mon-fri, slot 3, volume 8, fade 20 s; next Mon 2027-01-04 07:30\n"
              "3: cannot be read ('7.30 every day' is not a time of day from 00:00 to 23:59)\n"
              "4: cannot be read (Invalid data type for 'Alarm4')\n"
              "5: 06:00 daily, the station tuned, the volume set, fade 30 s; next Tue "
              "2027-01-05 06:00");
    EXPECT_TRUE(rig.schedule.remove(3));
    EXPECT_FALSE(rig.schedule.remove(3));
    auto key = store.openKey();
    // Writing a number that no longer has an alarm deletes its value, so this one call serves for
    // both saving and removing.
    rig.schedule.write(*key, 3);
    rig.schedule.write(*key, 5);
    key->commit();
    EXPECT_EQ(store.values.count("Alarm3"), 0u);
    EXPECT_EQ(std::get<std::string>(store.values.at("Alarm5")), "06:00,daily,,,30");
    EXPECT_EQ(std::get<int32_t>(store.values.at("Alarm4")), 7) << "left as it was";
}

// The stored form is one fixed spelling: day names in lower case, weekdays as mon-fri, weekend as
// sat+sun, once when no days are given, and the fade filled in. The decimal point decides how a
// station is read: 88.0 is a frequency, while 88 is taken for a slot and refused as beyond 20.
TEST(AlarmText, ReadsBackAsWrittenAndRefusesWhatIsNoAlarm) {
    const struct {
        const char* text;
        const char* stored;  // null: refused
        const char* why;     // what the refusal says
    } cases[] = {
        {"07:30", "07:30,once,,,30", ""},
        {"07:30,Mon-Fri,3,8", "07:30,mon-fri,3,8,30", ""},
        {"07:30,weekdays,,,0", "07:30,mon-fri,,,0", ""},
        {"23:59,mon+wed+fri,101.7,15,3600", "23:59,mon+wed+fri,101.7,15,3600", ""},
        {"00:00,sat+sun,88.0", "00:00,sat+sun,88.0,,30", ""},
        {"00:00,sat+sun,88", nullptr, "slot from 1 to 20"},
        {"06:00,daily,87.5", "06:00,daily,87.5,,30", ""},
        {"06:00,2027-02-28", "06:00,2027-02-28,,,30", ""},
        {"06:00,weekend", "06:00,sat+sun,,,30", ""},
        {"25:00", nullptr, "not a time of day"},
        {"24:00", nullptr, "not a time of day"},
        {"07:60", nullptr, "not a time of day"},
        {"7:30", nullptr, "not a time of day"},
        {"", nullptr, "not a time of day"},
        {"07:30,funday", nullptr, "not once, daily"},
        {"07:30,mon-", nullptr, "not once, daily"},
        {"07:30,2027-02-29", nullptr, "not a date"},
        {"07:30,,21", nullptr, "slot from 1 to 20"},
        {"07:30,,0", nullptr, "slot from 1 to 20"},
        {"07:30,,120.5", nullptr, "65.8 to 108"},
        {"07:30,,65.7", nullptr, "65.8 to 108"},
        {"07:30,,76.5", "07:30,once,76.5,,30", ""},  // Japan
        {"07:30,,65.8", "07:30,once,65.8,,30", ""},  // OIRT's lowest
        {"07:30,,3,0", nullptr, "volume is 1 to 15"},
        {"07:30,,3,16", nullptr, "volume is 1 to 15"},
        {"07:30,,3,8,3601", nullptr, "0 to 3600 seconds"},
        {"07:30,,3,8,30,x", nullptr, "HH:MM[,DAYS]"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto alarm = parseAlarm(c.text, error);
        if (!c.stored) {
            EXPECT_FALSE(alarm) << c.text;
            EXPECT_NE(error.find(c.why), std::string::npos) << c.text << ": " << error;
            continue;
        }
        ASSERT_TRUE(alarm) << c.text << ": " << error;
        EXPECT_EQ(alarmText(*alarm), c.stored);
        const auto again = parseAlarm(alarmText(*alarm), error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(*again, *alarm) << c.text;
    }
}

TEST(AlarmFade, StepsEvenlyFromZeroToTheTarget) {
    AlarmFade fade;
    // Target 8 over 8 seconds from 1000 ms is one step a second, rounded down: at 5500 ms, 4500 x
    // 8 / 8000 is 4.5, so position 4, and at 8999 ms still 7.
    fade.start(8, 8, 1000);
    const std::pair<int64_t, int> steps[] = {{1000, 0}, {1999, 0}, {2000, 1},
                                             {5500, 4}, {8999, 7}, {9000, 8}};
    for (const auto& [ms, position] : steps) EXPECT_EQ(fade.positionAt(ms), position) << ms;
    // The loop's last question was for the position at 9000 ms, the end of the fade, and that is
    // enough to make it inactive; no stop call is needed.
    EXPECT_FALSE(fade.active());
    fade.start(15, 0, 0);
    EXPECT_EQ(fade.positionAt(0), 15) << "no fade: the volume at once";
    EXPECT_FALSE(fade.active());
}

}  // namespace
}  // namespace kelvari
