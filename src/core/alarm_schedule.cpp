/*
 * Keeps alarm clock entries: reads and writes them as short text, works out when each is next due
 * in local time, and reports those that play or were missed. parseAlarm and alarmText must stay a
 * matching pair, as settings are stored in that form. Local times become instants in localInstant,
 * and AlarmSchedule builds on it: load and add plan a due time, check compares it with the clock,
 * hands out events and plans the next. The caller has to call check regularly and write changed
 * numbers back. AlarmFade stands apart and turns elapsed time into a volume position.
 */
#include "core/alarm_schedule.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <limits>
#include <stdexcept>

#include "core/band.h"
#include "core/command_line.h"
#include "core/player_control.h"
#include "core/tuning.h"

namespace kelvari {

namespace {

constexpr int64_t kDay = 86400;
// Index 0 is Monday, as in LocalTime::weekday, and bit i of a day mask stands for name i: mon is
// 1, sun is 64.
constexpr const char* kDayNames[7] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr uint8_t kWeekdays = 0x1F, kWeekend = 0x60, kDaily = 0x7F;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int y, int m, int d) {
    // Years are counted from March, so the leap day comes last and needs no special case: January
    // 1970 is month 10 of 1969. For the 1st that gives era 4, yoe 369, doy 306 and doe 135080, and
    // 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {int(yoe + era * 400 + (m <= 2)), m, d};
}

// Plain division rounds towards zero; this rounds down, so -3600 seconds fall on day -1 and
// toLocal gets 82800, which is 23:00, as the second of that day.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool validDate(const CivilDate& d) {
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.year < 1970 || d.year > 9999) return false;
    // A day past the end of its month comes back as another date: 30 February turns into 1 or 2
    // March and fails the comparison.
    return civilFromDays(daysFromCivil(d.year, d.month, d.day)) == d;
}

// The whole text has to be one number in the range: from_chars skips no blanks, and a stop before
// the end, as in 5x, fails.
std::optional<int> parseNumber(const std::string& text, int low, int high) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || stop != end || value < low || value > high)
        return std::nullopt;
    return value;
}

std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::optional<int> dayNamed(const std::string& name) {
    for (int i = 0; i < 7; ++i)
        if (name == kDayNames[i]) return i;
    return std::nullopt;
}

// "mon+wed", "mon-fri", "sat+sun", "fri-mon" (round the end of the week).
std::optional<uint8_t> parseDays(const std::string& text) {
    if (text == "daily") return kDaily;
    if (text == "weekdays") return kWeekdays;
    if (text == "weekend") return kWeekend;
    uint8_t days = 0;
    size_t from = 0;
    // The <= lets the loop look at the empty part after a final plus, so mon+ is refused and not
    // read as mon; empty text fails the same way.
    while (from <= text.size()) {
        const size_t plus = std::min(text.find('+', from), text.size());
        const std::string part = text.substr(from, plus - from);
        const size_t dash = part.find('-');
        const auto first = dayNamed(part.substr(0, dash));
        if (!first) return std::nullopt;
        if (dash == std::string::npos) {
            days |= uint8_t(1u << *first);
        } else {
            const auto last = dayNamed(part.substr(dash + 1));
            if (!last) return std::nullopt;
            // Goes round from Sunday to Monday, so fri-mon sets bits 4, 5, 6 and 0. The end is
            // tested after the bit is set, which takes in the last day and makes mon-mon a single
            // day.
            for (int d = *first;; d = (d + 1) % 7) {
                days |= uint8_t(1u << d);
                if (d == *last) break;
            }
        }
        from = plus + 1;
    }
    return days;
}

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string timeText(int hour, int minute) { return twoDigits(hour) + ":" + twoDigits(minute); }

std::string dateText(const CivilDate& d) {
    return std::to_string(d.year) + "-" + twoDigits(d.month) + "-" + twoDigits(d.day);
}

// A slot wins over a frequency, and 0 means unset for both. The frequency is cut at the first
// space, as parseAlarm expects a bare number with a point in it.
std::string stationText(const Alarm& a) {
    if (a.slot) return std::to_string(a.slot);
    if (a.frequency) {
        std::string mhz = frequencyTitle(a.frequency);
        return mhz.substr(0, mhz.find(' '));
    }
    return "";
}

class SystemTimeZone : public TimeZone {
  public:
    int32_t offsetAt(UnixTime utc) const override {
        const std::time_t t = std::time_t(utc);
        std::tm local{};
#ifdef _WIN32
        if (localtime_s(&local, &t) != 0) return 0;
        // Reading the local fields as though they were UTC leaves the offset as the difference:
        // 13:00 local for 12:00 UTC gives 3600.
        return int32_t(_mkgmtime(&local) - t);
#else
        if (!localtime_r(&t, &local)) return 0;
        return int32_t(local.tm_gmtoff);
#endif
    }
};

}  // namespace

const TimeZone& systemTimeZone() {
    static const SystemTimeZone zone;
    return zone;
}

LocalTime toLocal(const TimeZone& zone, UnixTime utc) {
    const int64_t wall = utc + zone.offsetAt(utc);
    const int64_t days = floorDiv(wall, kDay);
    const int64_t secondOfDay = wall - days * kDay;
    LocalTime local;
    local.date = civilFromDays(days);
    local.hour = int(secondOfDay / 3600);
    local.minute = int(secondOfDay / 60 % 60);
    local.second = int(secondOfDay % 60);
    local.weekday = int(((days % 7) + 7 + 3) % 7);  // 1970-01-01 was a Thursday
    return local;
}

// A local time can happen once, twice or not at all. It is first taken as if it were UTC (wall),
// then each likely offset is subtracted and must hold at the result.
UnixTime localInstant(const TimeZone& zone, const CivilDate& date, int hour, int minute) {
    const int64_t wall =
        daysFromCivil(date.year, date.month, date.day) * kDay + hour * 3600 + minute * 60;
    // The offsets in effect around that day; a change of offset lies within a day of it.
    const int32_t before = zone.offsetAt(wall - kDay), after = zone.offsetAt(wall + kDay);
    std::optional<UnixTime> first;
    for (const int32_t offset : {before, after, zone.offsetAt(wall)}) {
        const UnixTime candidate = wall - offset;
        // When clocks go back from UTC+2 to UTC+1, 02:30 comes twice; both offsets fit and the
        // smaller candidate, the first 02:30, is taken.
        if (zone.offsetAt(candidate) == offset && (!first || candidate < *first)) first = candidate;
    }
    if (first) return *first;
    // The clock skips this time: the instant it does, the first with the later offset.
    UnixTime low = wall - std::max(before, after), high = wall - std::min(before, after);
    // Example: 02:30 on a night when 02:00 jumps to 03:00, from UTC+1 to UTC+2. The search starts
    // with 00:30 and 01:30 UTC and closes in on 01:00 UTC, shown as 03:00. low keeps the old
    // offset and high the new one, so high ends as the first second after the jump.
    const int32_t lowOffset = zone.offsetAt(low);
    while (high - low > 1) {
        const UnixTime middle = low + (high - low) / 2;
        (zone.offsetAt(middle) == lowOffset ? low : high) = middle;
    }
    return high;
}

// Writes a mask in words that parseDays reads back to the same mask, apart from once, which
// parseAlarm handles itself.
std::string daysText(uint8_t days) {
    days &= kDaily;
    if (days == 0) return "once";
    if (days == kDaily) return "daily";
    // Runs of three days or more as ranges.
    std::string text;
    for (int d = 0; d < 7;) {
        if (!(days & (1u << d))) {
            ++d;
            continue;
        }
        int end = d;
        while (end + 1 < 7 && (days & (1u << (end + 1)))) ++end;
        if (!text.empty()) text += "+";
        // Two days in a row stay sat+sun; three or more become a range. Runs do not wrap, so
        // fri-mon comes back as mon+fri-sun.
        if (end - d >= 2) {
            text += std::string(kDayNames[d]) + "-" + kDayNames[end];
        } else {
            text += kDayNames[d];
            for (int e = d + 1; e <= end; ++e) text += std::string("+") + kDayNames[e];
        }
        d = end + 1;
    }
    return text;
}

std::vector<std::string> commaFields(const std::string& text) {
    std::vector<std::string> fields;
    for (size_t from = 0;;) {
        const size_t comma = text.find(',', from);
        // At the last field comma is npos, and substr cuts the huge count to the rest of the text.
        // Empty fields are kept, since position gives a field its meaning.
        fields.push_back(text.substr(from, comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return fields;
}

std::optional<Alarm> parseAlarm(const std::string& text, std::string& error) {
    std::vector<std::string> fields = commaFields(text);
    if (fields.size() > 5) {
        error = "an alarm is HH:MM[,DAYS][,STATION][,VOLUME][,FADE], not '" + text + "'";
        return std::nullopt;
    }
    // Fields left out become empty ones, so 07:30 alone and 07:30,,,, mean the same.
    fields.resize(5);
    Alarm alarm;
    const std::string& time = fields[0];
    const auto hour =
        time.size() == 5 && time[2] == ':' ? parseNumber(time.substr(0, 2), 0, 23) : std::nullopt;
    const auto minute = hour ? parseNumber(time.substr(3, 2), 0, 59) : std::nullopt;
    if (!minute) {
        error = "'" + time + "' is not a time of day from 00:00 to 23:59";
        return std::nullopt;
    }
    alarm.hour = *hour;
    alarm.minute = *minute;

    const std::string days = lower(fields[1]);
    if (!days.empty() && days != "once") {
        if (days.size() == 10 && days[4] == '-' && days[7] == '-' &&
            std::isdigit(static_cast<unsigned char>(days[0]))) {
            const auto y = parseNumber(days.substr(0, 4), 1970, 9999);
            const auto m = parseNumber(days.substr(5, 2), 1, 12);
            const auto d = parseNumber(days.substr(8, 2), 1, 31);
            alarm.onceDate = {y.value_or(0), m.value_or(0), d.value_or(0)};
            if (!y || !m || !d || !validDate(alarm.onceDate)) {
                error = "'" + fields[1] + "' is not a date (YYYY-MM-DD)";
                return std::nullopt;
            }
        } else if (const auto mask = parseDays(days)) {
            alarm.days = *mask;
        } else {
            error = "'" + fields[1] +
                    "' is not once, daily, weekdays, weekend or days such as mon-fri or sat+sun";
            return std::nullopt;
        }
    }

    const std::string& station = fields[2];
    // The point decides: 101.7 is a frequency, while 101 is taken as a slot and refused as too
    // high.
    if (station.find('.') != std::string::npos) {
        // As --tune: a radio device's dial may reach down to the OIRT band.
        const auto frequency = parseMegahertz(station, kLowestBandHz);
        if (!frequency) {
            error = "the alarm's station " + station + " is not a frequency from 65.8 to 108 MHz";
            return std::nullopt;
        }
        alarm.frequency = *frequency;
    } else if (!station.empty()) {
        const auto slot = parseNumber(station, 1, 20);
        if (!slot) {
            error =
                "the alarm's station is a slot from 1 to 20 or a frequency such as 101.7, "
                "not '" +
                station + "'";
            return std::nullopt;
        }
        alarm.slot = *slot;
    }

    if (!fields[3].empty()) {
        alarm.volume = parseNumber(fields[3], 1, kVolumePositions);
        if (!alarm.volume) {
            error = "the alarm's volume is 1 to 15, not '" + fields[3] + "'";
            return std::nullopt;
        }
    }
    if (!fields[4].empty()) {
        const auto fade = parseNumber(fields[4], 0, kMaxFadeSeconds);
        if (!fade) {
            error = "the alarm's fade-in is 0 to 3600 seconds, not '" + fields[4] + "'";
            return std::nullopt;
        }
        alarm.fadeSeconds = *fade;
    }
    return alarm;
}

std::string whenAndStationText(const Alarm& a) {
    const std::string days = a.days                      ? daysText(a.days)
                             : a.onceDate == CivilDate{} ? std::string("once")
                                                         : dateText(a.onceDate);
    return timeText(a.hour, a.minute) + "," + days + "," + stationText(a);
}

std::string alarmText(const Alarm& a) {
    return whenAndStationText(a) + "," + (a.volume ? std::to_string(*a.volume) : "") + "," +
           std::to_string(a.fadeSeconds);
}

std::string describeWhenAndStation(const Alarm& a) {
    std::string text = timeText(a.hour, a.minute) + " " +
                       (a.days ? daysText(a.days) : "once on " + dateText(a.onceDate));
    if (a.slot)
        text += ", slot " + std::to_string(a.slot);
    else if (a.frequency)
        text += ", " + frequencyTitle(a.frequency);
    else
        text += ", the station tuned";
    return text;
}

std::string describeAlarm(const Alarm& a) {
    std::string text = describeWhenAndStation(a);
    text += a.volume ? ", volume " + std::to_string(*a.volume) : ", the volume set";
    text += ", fade " + std::to_string(a.fadeSeconds) + " s";
    return text;
}

std::string alarmValueName(int number) { return "Alarm" + std::to_string(number); }

AlarmSchedule::AlarmSchedule(WallClock clock, const TimeZone& zone)
    : clock_(std::move(clock)), zone_(zone) {}

AlarmSchedule::Stored AlarmSchedule::read(SettingsKey& key) {
    Stored stored;
    readNumberedValues(
        key, kMaxAlarms, alarmValueName,
        [](const std::string& text, std::string& error) {
            auto alarm = parseAlarm(text, error);
            // parseAlarm lets a once alarm through without a date because add can choose one; in
            // stored text the day it was meant for can no longer be known.
            if (alarm && !alarm->days && alarm->onceDate == CivilDate{})
                error = "a once alarm without its date";
            return alarm;
        },
        stored.alarms, stored.unreadable);
    return stored;
}

// Replaces whatever the schedule held. Alarms with days count from now, so one whose time passed
// before loading is not reported.
void AlarmSchedule::load(Stored stored) {
    alarms_.clear();
    entries_.clear();
    unreadable_ = std::move(stored.unreadable);
    const UnixTime now = clock_();
    for (auto& [number, alarm] : stored.alarms) {
        Entry entry{alarm, now, std::nullopt, std::nullopt};
        // A once alarm counts from its date, so one just due at the start plays or is missed.
        if (!alarm.days) entry.after = std::numeric_limits<UnixTime>::min();
        plan(entry);
        alarms_[number] = alarm;
        entries_[number] = entry;
    }
    lastCheck_ = now;
}

int AlarmSchedule::add(Alarm alarm) {
    // Takes the lowest free number. Numbers of unreadable values count as used, or the new alarm
    // would be written over that stored text.
    int number = 1;
    while (number <= kMaxAlarms && (alarms_.count(number) || unreadable_.count(number))) ++number;
    if (number > kMaxAlarms)
        throw std::invalid_argument("there are " + std::to_string(kMaxAlarms) +
                                    " alarms already; remove one first");
    const UnixTime now = clock_();
    if (!alarm.days) {
        if (alarm.onceDate == CivilDate{}) {
            // Today when its time is still to come, else tomorrow.
            const CivilDate today = toLocal(zone_, now).date;
            // At 08:00, an alarm for 07:30 goes to tomorrow and one for 08:30 stays today; exactly
            // now counts as passed.
            alarm.onceDate = today;
            if (localInstant(zone_, today, alarm.hour, alarm.minute) <= now)
                alarm.onceDate =
                    civilFromDays(daysFromCivil(today.year, today.month, today.day) + 1);
        } else if (localInstant(zone_, alarm.onceDate, alarm.hour, alarm.minute) <= now) {
            throw std::invalid_argument(dateText(alarm.onceDate) + " " +
                                        timeText(alarm.hour, alarm.minute) + " has passed");
        }
    }
    Entry entry{alarm, now, std::nullopt, std::nullopt};
    if (!alarm.days) entry.after = std::numeric_limits<UnixTime>::min();
    plan(entry);
    alarms_[number] = alarm;
    entries_[number] = entry;
    if (!lastCheck_) lastCheck_ = now;
    return number;
}

bool AlarmSchedule::remove(int number) {
    const bool known = alarms_.erase(number) + unreadable_.erase(number) > 0;
    entries_.erase(number);
    return known;
}

// Stores or deletes a single value, so call it after add, remove or an event marked gone. A number
// not in alarms_ loses its value, even when unreadable_ has it.
void AlarmSchedule::write(SettingsKey& key, int number) const {
    const auto it = alarms_.find(number);
    if (it == alarms_.end())
        key.DeleteValue(alarmValueName(number));
    else
        key.WriteString(alarmValueName(number), alarmText(it->second));
}

std::optional<UnixTime> AlarmSchedule::nextDue(int number) const {
    const auto it = entries_.find(number);
    if (it == entries_.end()) return std::nullopt;
    return it->second.due;
}

// The result is strictly later than after, so planning from a due time just handled cannot return
// it again.
std::optional<UnixTime> AlarmSchedule::occurrenceAfter(const Alarm& alarm, UnixTime after) const {
    if (!alarm.days) {
        const UnixTime due = localInstant(zone_, alarm.onceDate, alarm.hour, alarm.minute);
        if (due > after) return due;
        return std::nullopt;
    }
    // From the day before (a zone far ahead of the instant's UTC day) to a week on.
    const CivilDate from = toLocal(zone_, after).date;
    const int64_t first = daysFromCivil(from.year, from.month, from.day) - 1;
    // A Monday alarm asked about just after it rang has its next turn 7 days after from, which is
    // first + 8; a shorter loop would miss it.
    for (int64_t day = first; day <= first + 8; ++day) {
        const int weekday = int(((day % 7) + 7 + 3) % 7);
        if (!(alarm.days & (1u << weekday))) continue;
        const UnixTime due = localInstant(zone_, civilFromDays(day), alarm.hour, alarm.minute);
        if (due > after) return due;
    }
    return std::nullopt;
}

void AlarmSchedule::plan(Entry& entry) const {
    entry.due = occurrenceAfter(entry.alarm, entry.after);
}

std::vector<AlarmSchedule::Event> AlarmSchedule::check() {
    const UnixTime now = clock_();
    std::vector<Event> events;
    if (lastCheck_ && now == *lastCheck_) return events;
    // Set back: what has played or been missed stays so; the rest counts from now.
    const bool setBack = lastCheck_ && now < *lastCheck_;
    lastCheck_ = now;
    std::vector<int> gone;
    for (auto& [number, entry] : entries_) {
        if (setBack && entry.alarm.days) {
            // Say a daily 07:00 alarm has played and the clock goes from 07:10 back to 06:50:
            // lastDue holds after at 07:00, so the next is tomorrow and it does not play twice.
            entry.after = std::max(now, entry.lastDue.value_or(now));
            plan(entry);
        }
        if (!entry.due || *entry.due > now) continue;
        const UnixTime due = *entry.due;
        Event event{now - due < kLateLimitSeconds ? Event::Kind::Play : Event::Kind::Missed, number,
                    entry.alarm, due};
        // Several passed while the computer slept: one miss, then on from now.
        entry.lastDue = due;
        // After a sleep from Sunday night to Wednesday noon, a daily 07:00 alarm reports Monday's
        // alone and is next due on Thursday.
        entry.after = std::max(due, now);
        plan(entry);
        if (!entry.alarm.days) {
            event.gone = true;
            gone.push_back(number);
        }
        events.push_back(event);
    }
    // Erased after the loop, since removing an entry while the loop stands on it would break the
    // iteration.
    for (const int number : gone) {
        entries_.erase(number);
        alarms_.erase(number);
    }
    return events;
}

namespace {
const char* const kWeekdayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
}  // namespace

std::string localTimeText(const TimeZone& zone, UnixTime utc) {
    const LocalTime at = toLocal(zone, utc);
    return std::string(kWeekdayNames[at.weekday]) + " " + dateText(at.date) + " " +
           timeText(at.hour, at.minute);
}

// The time is the one the alarm was set for, the date comes from the due instant; a 02:30 that the
// clock skipped still reads 02:30.
std::string AlarmSchedule::missedHint(const Event& event) const {
    const LocalTime at = toLocal(zone_, event.due);
    return "Alarm " + timeText(event.alarm.hour, event.alarm.minute) + " missed (" +
           kWeekdayNames[at.weekday] + " " + dateText(at.date) + ")";
}

std::string AlarmSchedule::listing() const {
    if (alarms_.empty() && unreadable_.empty()) return "no alarms are set";
    std::string text;
    for (int n = 1; n <= kMaxAlarms; ++n) {
        if (const auto it = alarms_.find(n); it != alarms_.end()) {
            if (!text.empty()) text += "\n";
            text += std::to_string(n) + ": " + describeAlarm(it->second);
            if (const auto due = nextDue(n)) text += "; next " + localTimeText(zone_, *due);
        } else if (const auto bad = unreadable_.find(n); bad != unreadable_.end()) {
            if (!text.empty()) text += "\n";
            text += std::to_string(n) + ": cannot be read (" + bad->second + ")";
        }
    }
    return text;
}

// Later calls to positionAt must use the same clock as nowMs. The seconds are widened to 64 bits
// before the multiplication, which keeps it from overflowing.
void AlarmFade::start(int target, int fadeSeconds, int64_t nowMs) {
    target_ = std::clamp(target, 0, kVolumePositions);
    startMs_ = nowMs;
    lengthMs_ = int64_t(std::max(fadeSeconds, 0)) * 1000;
    active_ = true;
}

int AlarmFade::positionAt(int64_t nowMs) {
    if (!active_) return target_;
    const int64_t elapsed = std::max<int64_t>(nowMs - startMs_, 0);
    // A length of 0 ends here at the first call, which also keeps the division below from dividing
    // by zero. Once over, the fade stays at the target even if nowMs goes back. For target 8 in 60
    // s, 7500 ms gives 1, 30000 gives 4 and 59999 still 7.
    if (elapsed >= lengthMs_) {
        active_ = false;
        return target_;
    }
    // Step p comes at p/target of the way: 0 at the start, the target at the end.
    return int(elapsed * target_ / lengthMs_);
}

}  // namespace kelvari
