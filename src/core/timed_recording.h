#pragma once
// Timed recordings: at a time of day, once or on chosen weekdays, record a station for a length,
// heard or with the speaker off. The times are the alarms' (AlarmSchedule over the same clock
// and zone, with its rules for summer time and a clock set back); what is added here is the
// length, the speaker, what is stored and the overlap rule.
//
// Rules:
// - Two timed recordings never overlap: one that would is refused when set, naming the other.
// - One found due late (after a suspend) records what is left of its length; one whose end has
//   passed is missed and said so.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/alarm_schedule.h"
#include "platform/settings/settings_store.h"

namespace kelvari {

inline constexpr int kMaxTimedRecordings = 20;
inline constexpr int kDefaultRecordingMinutes = 60;
inline constexpr int kMaxRecordingMinutes = 24 * 60;

struct TimedRecording {
    // The time, the days and the station; its volume and fade are not used.
    Alarm when;
    int minutes = kDefaultRecordingMinutes;
    // Muted: the radio plays into the recording only, the speaker output is off.
    bool muted = false;
    bool operator==(const TimedRecording&) const = default;
};

// "HH:MM[,DAYS][,STATION][,MINUTES][,heard|muted]", as given on the command line and as stored.
// DAYS and STATION as for an alarm; MINUTES 1 to 1440 (60); heard (the default) or muted.
std::optional<TimedRecording> parseTimedRecording(const std::string& text, std::string& error);
// The stored form, which parseTimedRecording reads back as the same recording.
std::string timedRecordingText(const TimedRecording& recording);
// For people: "07:00 mon-fri, slot 3, 30 min, muted".
std::string describeTimedRecording(const TimedRecording& recording);
// The stored value name of timed recording number n: "TimedRecording3".
std::string timedRecordingValueName(int number);

class RecordingSchedule {
  public:
    RecordingSchedule(AlarmSchedule::WallClock clock, const TimeZone& zone);

    struct Stored {
        std::map<int, TimedRecording> recordings;  // by number, 1 to kMaxTimedRecordings
        std::map<int, std::string> unreadable;     // kept in the file, as the alarms' are
    };
    // The values present; older files have none. Only a store error escapes.
    static Stored read(SettingsKey& key);
    void load(Stored stored);

    // A once one without a date gets the next day its time comes. Returns its number. Throws
    // std::invalid_argument with the reason when all numbers are taken, a once date has passed
    // or it would overlap another.
    int add(TimedRecording recording);
    bool remove(int number);
    void write(SettingsKey& key, int number) const;  // writes or deletes its value

    const std::map<int, TimedRecording>& recordings() const { return recordings_; }
    const std::map<int, std::string>& unreadable() const { return times_.unreadable(); }
    std::optional<UnixTime> nextDue(int number) const { return times_.nextDue(number); }
    // The "--recordings" listing, one line per recording with when it starts next.
    std::string listing() const;

    struct Event {
        enum class Kind { Start, Missed };
        Kind kind;
        int number;
        TimedRecording recording;
        UnixTime due, end;  // its start and end as planned
        bool gone = false;  // a once one: its value is to be deleted
    };
    // "Recording 07:00 missed (Mon 2027-01-04)".
    std::string missedHint(const Event& event) const;
    // What came due since the last check.
    std::vector<Event> check();

  private:
    // The other recording (its number) that one with these times would overlap, if any.
    std::optional<int> overlapping(int number, const TimedRecording& recording) const;

    AlarmSchedule::WallClock clock_;
    AlarmSchedule times_;
    std::map<int, TimedRecording> recordings_;
};

}  // namespace kelvari
