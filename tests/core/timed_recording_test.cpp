// Timed recordings over a given clock and zone: the text form, when they start on weekdays and on
// the days summer time starts and ends, a suspend and a clock set back, which ones overlap, and
// what is stored.
#include "core/timed_recording.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/fixed_time_zone.h"
#include "support/memory_settings_store.h"

namespace kelvari {
namespace {

using testing::CentralEurope;
using testing::utcOf;

// A schedule whose clock is the field now, so a test moves time by setting it. zone and now are
// declared before schedule because it is built from them. The clock lambda holds this, so a copied
// rig would still read the time of the first one.
struct RecordingScheduleRig {
    CentralEurope zone;
    UnixTime now = 0;
    RecordingSchedule schedule{[this] { return now; }, zone};

    RecordingScheduleRig() { now = local({2027, 1, 4}, 6, 0); }  // a Monday
    UnixTime local(const CivilDate& d, int hour, int minute, int second = 0) const {
        return localInstant(zone, d, hour, minute) + second;
    }
    // Parses text a test relies on. A refusal fails the test but does not stop it, so an empty
    // recording is returned instead of reading an optional without a value.
    static TimedRecording parsed(const std::string& text) {
        std::string error;
        const auto recording = parseTimedRecording(text, error);
        EXPECT_TRUE(recording) << text << ": " << error;
        return recording.value_or(TimedRecording{});
    }
    // Returns the number the recording was given; a refused one throws std::invalid_argument.
    int add(const std::string& text) { return schedule.add(parsed(text)); }
    // Sets the clock, forward or back, and returns what that check reports. The schedule remembers
    // what it has already reported, so the order of the calls in a test matters.
    std::vector<RecordingSchedule::Event> at(UnixTime t) {
        now = t;
        return schedule.check();
    }
};

// The stored form spells out the defaults and puts the words in lower case: "07:00" becomes once,
// 60 minutes, heard. The station stays empty when none is given. 1 and 1440 minutes are accepted
// and 0 is refused.
TEST(TimedRecordingText, ReadsBackAsWrittenAndRefusesWhatIsNoRecording) {
    const struct {
        const char* text;
        const char* stored;  // null: refused
        const char* why;
    } cases[] = {
        {"07:00", "07:00,once,,60,heard", ""},
        {"07:00,Mon-Fri,3,30,muted", "07:00,mon-fri,3,30,muted", ""},
        {"22:15,sat+sun,101.7,,heard", "22:15,sat+sun,101.7,60,heard", ""},
        {"00:00,2027-02-01,,1440", "00:00,2027-02-01,,1440,heard", ""},
        {"07:00,daily,,1,muted", "07:00,daily,,1,muted", ""},
        {"07:00,Daily,,1,Muted", "07:00,daily,,1,muted", ""},
        {"07:00,,,1,HEARD", "07:00,once,,1,heard", ""},
        {"7:00", nullptr, "not a time of day"},
        {"07:00,someday", nullptr, "not once, daily"},
        {"07:00,,21", nullptr, "the recording's station is a slot"},
        {"07:00,,,0", nullptr, "1 to 1440 minutes, not '0'"},
        {"07:00,,,90m", nullptr, "1 to 1440 minutes, not '90m'"},
        {"07:00,,,30,quiet", nullptr, "heard or muted, not 'quiet'"},
        {"07:00,,,30,muted,", nullptr, "HH:MM[,DAYS][,STATION][,MINUTES][,heard|muted]"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto recording = parseTimedRecording(c.text, error);
        if (!c.stored) {
            EXPECT_FALSE(recording) << c.text;
            // Only a part of the message is compared, enough to show which field was refused.
            EXPECT_NE(error.find(c.why), std::string::npos) << c.text << ": " << error;
            continue;
        }
        ASSERT_TRUE(recording) << c.text << ": " << error;
        EXPECT_EQ(timedRecordingText(*recording), c.stored);
        std::string again;
        // The stored text must give the same recording again, or a recording would change by being
        // saved and loaded.
        EXPECT_EQ(parseTimedRecording(c.stored, again), recording) << c.stored;
    }
    std::string error;
    EXPECT_EQ(describeTimedRecording(*parseTimedRecording("07:00,mon-fri,3,30,muted", error)),
              "07:00 mon-fri, slot 3, 30 min, muted");
}

// When each starts, and what a late check (a suspend, a clock set forward) does: within its
// time it starts for what is left, after its end it is missed.
TEST(RecordingSchedule, StartsOnItsDaysAndOnTheDaysTheClockChangesLateOnesRecordWhatIsLeft) {
    using Kind = RecordingSchedule::Event::Kind;
    // Local time is an hour ahead of UTC in winter, so 07:00 is due at 06:00 UTC. The late row is
    // checked at 06:20 UTC, before its end at 06:30, and starts; the next is checked at 06:30
    // exactly and is missed, so the end itself no longer counts.
    const struct {
        const char* recording;
        CivilDate from;  // set at 00:00 of this local day
        CivilDate day;   // checked on this day at hour:minute
        int hour, minute;
        Kind kind;
        UnixTime due, end;  // UTC
        const char* why;
    } cases[] = {
        {"07:00,weekdays,,30",
         {2027, 1, 8},
         {2027, 1, 8},
         7,
         0,
         Kind::Start,
         utcOf({2027, 1, 8}, 6, 0),
         utcOf({2027, 1, 8}, 6, 30),
         "a Friday"},
        {"07:00,weekdays,,30",
         {2027, 1, 9},
         {2027, 1, 11},
         7,
         0,
         Kind::Start,
         utcOf({2027, 1, 11}, 6, 0),
         utcOf({2027, 1, 11}, 6, 30),
         "not at the weekend: Monday"},
        {"07:00,daily,,30",
         {2027, 1, 4},
         {2027, 1, 4},
         7,
         20,
         Kind::Start,
         utcOf({2027, 1, 4}, 6, 0),
         utcOf({2027, 1, 4}, 6, 30),
         "found 20 minutes late: it records the 10 left"},
        {"07:00,daily,,30",
         {2027, 1, 4},
         {2027, 1, 4},
         7,
         30,
         Kind::Missed,
         utcOf({2027, 1, 4}, 6, 0),
         utcOf({2027, 1, 4}, 6, 30),
         "found at its end: missed"},
        {"02:30,daily,,60",
         {2027, 3, 28},
         {2027, 3, 28},
         3,
         0,
         Kind::Start,
         utcOf({2027, 3, 28}, 1, 0),
         utcOf({2027, 3, 28}, 2, 0),
         "02:30 is skipped when summer time starts: from 03:00, for its full hour"},
        {"02:30,daily,,60",
         {2027, 10, 31},
         {2027, 10, 31},
         2,
         30,
         Kind::Start,
         utcOf({2027, 10, 31}, 0, 30),
         utcOf({2027, 10, 31}, 1, 30),
         "02:30 comes twice when summer time ends: the first, an hour long"},
    };
    for (const auto& c : cases) {
        RecordingScheduleRig rig;
        // The clock is set before the recording is added. Left at the rig's Monday 06:00, the
        // weekday recording would first be due that Monday, and the check a second before Friday's
        // time would report it as missed.
        rig.now = rig.local(c.from, 0, 0);
        rig.add(c.recording);
        // One second early nothing may be reported.
        EXPECT_TRUE(rig.at(c.due - 1).empty()) << c.why;
        // The max keeps this check from falling before the due time.
        const auto events = rig.at(std::max(c.due, rig.local(c.day, c.hour, c.minute)));
        ASSERT_EQ(events.size(), 1u) << c.why;
        EXPECT_EQ(events[0].kind, c.kind) << c.why;
        EXPECT_EQ(events[0].due, c.due) << c.why;
        EXPECT_EQ(events[0].end, c.end) << c.why;
        // Ten minutes after the due time. In the two late rows that is earlier than the check
        // before it, so the clock also goes back here and still nothing may be reported.
        EXPECT_TRUE(rig.at(c.due + 600).empty()) << c.why << ": started twice";
    }
}

// The schedule has to remember that Monday's recording was started: at 07:01 the clock is inside
// its half hour a second time, and without that memory it would start again.
TEST(RecordingSchedule, AClockSetBackDoesNotStartOneAgainAndTheMissedHintNamesTheDay) {
    RecordingScheduleRig rig;
    rig.add("07:00,daily,,30");
    ASSERT_EQ(rig.at(rig.local({2027, 1, 4}, 7, 0)).size(), 1u);
    EXPECT_TRUE(rig.at(rig.local({2027, 1, 4}, 6, 55)).empty());
    EXPECT_TRUE(rig.at(rig.local({2027, 1, 4}, 7, 1)).empty()) << "started once already";
    // Asleep from Tuesday 06:00 to Wednesday 09:00: one miss (the first), then Thursday.
    rig.at(rig.local({2027, 1, 5}, 6, 0));
    const auto missed = rig.at(rig.local({2027, 1, 6}, 9, 0));
    // Both Tuesday's and Wednesday's 07:00 to 07:30 have passed by Wednesday 09:00, yet one event
    // comes, and its hint gives Tuesday's date.
    ASSERT_EQ(missed.size(), 1u);
    EXPECT_EQ(missed[0].kind, RecordingSchedule::Event::Kind::Missed);
    EXPECT_EQ(rig.schedule.missedHint(missed[0]), "Recording 07:00 missed (Tue 2027-01-05)");
    EXPECT_EQ(rig.schedule.nextDue(1), rig.local({2027, 1, 7}, 7, 0));
}

// Set beside one that is there already (07:00 to 07:30 on weekdays).
TEST(RecordingSchedule, OneThatWouldOverlapAnotherIsRefusedNamingIt) {
    // The end is not part of a recording: 06:45 plus 15 minutes ends at 07:00 and fits, 16 minutes
    // do not. Sunday 23:30 plus 480 minutes reaches Monday 07:30, so days have to be compared
    // across midnight and from Sunday round to Monday.
    const struct {
        const char* added;
        bool refused;
        const char* why;
    } cases[] = {
        {"07:15,daily,,10", true, "inside it on a weekday"},
        {"06:45,mon,,15", false, "ends as it starts"},
        {"06:45,mon,,16", true, "runs a minute into it"},
        {"07:30,weekdays,,30", false, "starts as it ends"},
        {"07:15,weekend,,60", false, "on the other days"},
        {"23:30,sun,,480", true, "from Sunday night into Monday morning"},
        {"07:10,2027-01-09,,30", false, "once on a Saturday"},
        {"07:10,2027-01-13,,30", true, "once on a Wednesday"},
        {"07:10,2027-06-16,,30", true, "once on a Wednesday months ahead"},
        {"07:00", true, "once today, at the same time"},
    };
    for (const auto& c : cases) {
        // A new rig for each row, so an accepted recording cannot get in the way of the next and
        // the one already there is number 1, as the message expects.
        RecordingScheduleRig rig;
        rig.add("07:00,weekdays,3,30");
        bool refused = false;
        try {
            rig.add(c.added);
        } catch (const std::invalid_argument& e) {
            refused = true;
            EXPECT_EQ(std::string(e.what()),
                      "it would overlap recording 1 (07:00 mon-fri, slot 3, 30 min, heard)")
                << c.added;
        }
        // Checked outside the catch, so that a recording accepted by mistake fails as well.
        EXPECT_EQ(refused, c.refused) << c.added << ": " << c.why;
    }
}

TEST(RecordingSchedule, NumbersAreTheStoredValuesAndUnreadableOnesAreKept) {
    MemorySettingsStore store;
    store.values["TimedRecording2"] = std::string("07:30,mon-fri,3,45,muted");
    // A word that is neither heard nor muted makes the whole value unreadable; it is kept under
    // its number with the reason.
    store.values["TimedRecording3"] = std::string("07:30,mon-fri,3,45,loud");
    store.values["TimedRecording4"] = std::string("08:00,once,,30,heard");
    // A value of another kind in the same settings: the schedule must neither load it nor change
    // it.
    store.values["Alarm1"] = std::string("07:00,daily,,,30");
    RecordingScheduleRig rig;
    {
        auto key = store.openKey();
        rig.schedule.load(RecordingSchedule::read(*key));
    }
    ASSERT_EQ(rig.schedule.recordings().size(), 1u);
    EXPECT_TRUE(rig.schedule.recordings().at(2).muted);
    EXPECT_EQ(rig.schedule.unreadable().at(3), "a recording is heard or muted, not 'loud'");
    // Typed text may leave out the date of a once recording, but a stored one may not, as nothing
    // would tell which day it was meant for.
    EXPECT_EQ(rig.schedule.unreadable().at(4), "a once recording without its date");
    // The lowest free number is given out. 1 is free; after that 2 to 4 are taken, two of them by
    // unreadable values, so the next is 5.
    EXPECT_EQ(rig.add("09:00,2027-01-04,,30"), 1);
    EXPECT_EQ(rig.add("18:00,daily,,30"), 5) << "unreadable values keep their numbers";
    EXPECT_EQ(rig.schedule.listing(),
              "1: 09:00 once on 2027-01-04, the station tuned, 30 min, heard; next Mon "
              "2027-01-04 09:00\n"
              "2: 07:30 mon-fri, slot 3, 45 min, muted; next Mon 2027-01-04 07:30\n"
              "3: cannot be read (a recording is heard or muted, not 'loud')\n"
              "4: cannot be read (a once recording without its date)\n"
              "5: 18:00 daily, the station tuned, 30 min, heard; next Mon 2027-01-04 18:00");
    // An unreadable value can be removed by its number like a recording.
    EXPECT_TRUE(rig.schedule.remove(3));
    auto key = store.openKey();
    // Writing a number that no longer has a recording deletes its stored value; writing 5 stores
    // the new one.
    rig.schedule.write(*key, 3);
    rig.schedule.write(*key, 5);
    key->commit();
    EXPECT_EQ(store.values.count("TimedRecording3"), 0u);
    EXPECT_EQ(std::get<std::string>(store.values.at("TimedRecording5")), "18:00,daily,,30,heard");
    EXPECT_EQ(std::get<std::string>(store.values.at("Alarm1")), "07:00,daily,,,30");

    // A once one goes when it has started; the full list is refused.
    const auto started = rig.at(rig.local({2027, 1, 4}, 9, 0));
    // Number 1 is due at 09:00 exactly and starts; number 2 ended at 08:15 and is missed. They
    // come in the order of their numbers, not of their times.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].number, 1);
    EXPECT_EQ(started[0].kind, RecordingSchedule::Event::Kind::Start);
    EXPECT_TRUE(started[0].gone);
    EXPECT_EQ(started[1].kind, RecordingSchedule::Event::Kind::Missed) << "07:30 to 08:15";
    EXPECT_FALSE(started[1].gone);
    EXPECT_EQ(rig.schedule.recordings().count(1), 0u);
    // Unreadable values count towards the 20. Three are left here (2, 4 and 5), so hours 00 to 16
    // are added, on Saturdays and ten minutes long so that none overlaps. The leading zero is
    // needed, as "7:00" is refused.
    for (int hour = 0; rig.schedule.recordings().size() + rig.schedule.unreadable().size() < 20;
         ++hour)
        rig.add((hour < 10 ? "0" : "") + std::to_string(hour) + ":40,sat,,10");
    // Sunday 23:00 overlaps nothing in the list, so the refusal can only come from the list being
    // full.
    EXPECT_THROW(rig.add("23:00,sun,,10"), std::invalid_argument);
}

}  // namespace
}  // namespace kelvari
