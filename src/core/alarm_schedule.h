#pragma once
// Alarms: at a time of day, once or on chosen weekdays, tune a station and bring the volume up
// from 0. Plain C++ over a given wall clock and time zone, so tests need not wait for a day.
//
// Rules for the clock:
// - A time the clock skips (02:30 on the day summer time starts) plays when the clock skips
//   past it, at the end of the gap; a time the clock shows twice plays the first time only.
// - An alarm plays when its time comes, or up to kLateLimit after it (a check delayed by a
//   suspend, a clock set forward by a few seconds). Later than that it is missed and said so.
// - Set back, the clock never plays an occurrence that has played or been missed already.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings/settings_store.h"

namespace kelvari {

// Seconds since 1970-01-01 00:00 UTC.
using UnixTime = int64_t;

// The local time zone as the alarms need it: the offset from UTC in effect at an instant.
class TimeZone {
  public:
    virtual ~TimeZone() = default;
    // Seconds east of UTC (CET: 3600, CEST: 7200).
    virtual int32_t offsetAt(UnixTime utc) const = 0;
};
// The system's zone, as the C library's local time reads it.
const TimeZone& systemTimeZone();

struct CivilDate {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    bool operator==(const CivilDate&) const = default;
    auto operator<=>(const CivilDate&) const = default;
};
struct LocalTime {
    CivilDate date;
    int hour = 0, minute = 0, second = 0;
    int weekday = 0;  // 0 Monday to 6 Sunday
};
LocalTime toLocal(const TimeZone& zone, UnixTime utc);
// The first instant at which the local clock reads date hh:mm:00 or, when the clock skips that
// time, the instant it skips past it.
UnixTime localInstant(const TimeZone& zone, const CivilDate& date, int hour, int minute);

inline constexpr int kMaxAlarms = 20;
inline constexpr int kLateLimitSeconds = 60;
inline constexpr int kDefaultFadeSeconds = 30;
inline constexpr int kMaxFadeSeconds = 3600;

struct Alarm {
    int hour = 0, minute = 0;
    // Bit 0 Monday to bit 6 Sunday; none: once, on onceDate.
    uint8_t days = 0;
    CivilDate onceDate{};
    // A stored station's slot, or else a frequency in Hz, or else (both 0) what is tuned then.
    int slot = 0;
    uint32_t frequency = 0;
    // The volume slider's position it fades up to (1 to 15); none: the slider's own, at least 1.
    std::optional<int> volume;
    int fadeSeconds = kDefaultFadeSeconds;
    bool operator==(const Alarm&) const = default;
};

// A text's fields between commas, empty ones kept ("a,,b" is three).
std::vector<std::string> commaFields(const std::string& text);

// "HH:MM[,DAYS][,STATION][,VOLUME][,FADE]", as given on the command line and as stored.
// DAYS: once (the default), daily, weekdays, weekend, day names joined by + or ranged with -
// (mon+wed+fri, mon-fri), or a date (2027-01-04) for once on that day. STATION: a slot 1 to 20
// or a frequency in MHz (101.7). VOLUME: 1 to 15. FADE: seconds from 0 to 3600. Empty fields
// take the default. A once alarm without a date gets one in parse's caller (scheduleOnce).
// Returns the reason on bad text, in words for the user.
std::optional<Alarm> parseAlarm(const std::string& text, std::string& error);
// The stored form, which parseAlarm reads back as the same alarm.
std::string alarmText(const Alarm& alarm);
// For people: "07:30 Mon-Fri, slot 3, volume 8, fade 30 s".
std::string describeAlarm(const Alarm& alarm);
// "mon-fri", "sat+sun", "daily"; "once" for none.
std::string daysText(uint8_t days);

// "Mon 2027-01-04 07:00", as the listings say when something comes next.
std::string localTimeText(const TimeZone& zone, UnixTime utc);
// "07:00 mon-fri" or "07:00 once on 2027-01-04"; ", slot 3", ", 101.70 MHz" or ", the station
// tuned": what an alarm and a timed recording have in common.
std::string describeWhenAndStation(const Alarm& alarm);
// "HH:MM,DAYS,STATION" of the stored form.
std::string whenAndStationText(const Alarm& alarm);

// The stored value name of alarm number n: "Alarm3".
std::string alarmValueName(int number);

// Reads the numbered values 1 to count of a schedule kept in the settings: each text parse
// turns into an entry (setting error for one that is none) by its number into `read`, and why
// each other value present could not be read into `unreadable`. Only a store error escapes.
template <typename Entry, typename NameOf, typename Parse>
void readNumberedValues(SettingsKey& key, int count, NameOf nameOf, Parse parse,
                        std::map<int, Entry>& read, std::map<int, std::string>& unreadable) {
    for (int n = 1; n <= count; ++n) {
        const std::string name = nameOf(n);
        if (!key.ValueExists(name)) continue;
        std::string text;
        try {
            text = key.ReadString(name);
        } catch (const SettingsError& e) {
            unreadable[n] = e.what();
            continue;
        }
        std::string error;
        const std::optional<Entry> entry = parse(text, error);
        if (entry && error.empty())
            read[n] = *entry;
        else
            unreadable[n] = error.empty() ? "not readable" : error;
    }
}

class AlarmSchedule {
  public:
    using WallClock = std::function<UnixTime()>;
    AlarmSchedule(WallClock clock, const TimeZone& zone);

    struct Stored {
        std::map<int, Alarm> alarms;  // by number, 1 to kMaxAlarms
        // Values that could not be read: their number and why. They stay in the file as they
        // are, keep their number, and --no-alarm removes them.
        std::map<int, std::string> unreadable;
    };
    // The alarm values present; older files have none. Only a store error escapes.
    static Stored read(SettingsKey& key);
    // Takes what was read; every alarm counts from now on, once alarms from their date.
    void load(Stored stored);

    // A once alarm without a date is given the next day its time comes. Returns its number.
    // Throws std::invalid_argument when all numbers are taken or a once date has passed.
    int add(Alarm alarm);
    // False when no alarm has that number.
    bool remove(int number);
    void write(SettingsKey& key, int number) const;  // writes or deletes its value

    const std::map<int, Alarm>& alarms() const { return alarms_; }
    const std::map<int, std::string>& unreadable() const { return unreadable_; }
    // When alarm number plays next; none for a once alarm that has gone.
    std::optional<UnixTime> nextDue(int number) const;
    // The "--alarms" listing, one line per alarm with when it plays next.
    std::string listing() const;

    struct Event {
        enum class Kind { Play, Missed };
        Kind kind;
        int number;
        Alarm alarm;
        UnixTime due;
        // A once alarm that has played or been missed: gone, its value to be deleted.
        bool gone = false;
    };
    // The tray hint's line for a missed one: "Alarm 07:00 missed (Mon 2027-01-04)".
    std::string missedHint(const Event& event) const;
    // What came due since the last check. Cheap when nothing has: call it often.
    std::vector<Event> check();
    // The first time the alarm's time comes later than after; none for a once alarm gone.
    std::optional<UnixTime> occurrenceAfter(const Alarm& alarm, UnixTime after) const;
    const TimeZone& zone() const { return zone_; }

  private:
    struct Entry {
        Alarm alarm;
        UnixTime after = 0;               // the next occurrence is the first one later than this
        std::optional<UnixTime> lastDue;  // the last one played or missed
        std::optional<UnixTime> due;      // cached from after
    };
    void plan(Entry& entry) const;

    WallClock clock_;
    const TimeZone& zone_;
    std::map<int, Alarm> alarms_;
    std::map<int, Entry> entries_;
    std::map<int, std::string> unreadable_;
    std::optional<UnixTime> lastCheck_;
};

// The volume during an alarm's fade-in: from 0 at the start up to the target, one slider step
// at a time, evenly over the fade's seconds. Times are in milliseconds of any steady clock.
class AlarmFade {
  public:
    void start(int target, int fadeSeconds, int64_t nowMs);
    void stop() { active_ = false; }
    bool active() const { return active_; }
    // The position for now; the fade ends once it has reached the target.
    int positionAt(int64_t nowMs);
    int target() const { return target_; }

  private:
    bool active_ = false;
    int target_ = 0;
    int64_t startMs_ = 0, lengthMs_ = 0;
};

}  // namespace kelvari
