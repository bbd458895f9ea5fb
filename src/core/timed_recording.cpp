/*
 * Keeps timed recordings as two maps under the same numbers: times_ holds when each one starts and
 * the values that could not be read, recordings_ holds the whole recording. Loading, adding and
 * removing change both. Adding enters the time first, since times_ gives the number and the date,
 * and takes it back on an overlap. Each check turns the starts that times_ reports into events,
 * judged by the recording's length.
 */
#include "core/timed_recording.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

namespace kelvari {

namespace {

constexpr int64_t kDay = 86400;

int64_t lengthOf(const TimedRecording& r) { return int64_t(r.minutes) * 60; }

}  // namespace

std::optional<TimedRecording> parseTimedRecording(const std::string& text, std::string& error) {
    std::vector<std::string> fields = commaFields(text);
    if (fields.size() > 5) {
        error = "a timed recording is HH:MM[,DAYS][,STATION][,MINUTES][,heard|muted], not '" +
                text + "'";
        return std::nullopt;
    }
    // Fields left out become empty and take their defaults, so "07:00" is a recording of 60
    // minutes, heard.
    fields.resize(5);
    TimedRecording recording;
    const auto when = parseAlarm(fields[0] + "," + fields[1] + "," + fields[2], error);
    if (!when) {
        // The alarms' words, about this recording.
        if (const size_t at = error.find("the alarm's"); at != std::string::npos)
            error.replace(at, 11, "the recording's");
        return std::nullopt;
    }
    recording.when = *when;
    if (!fields[3].empty()) {
        int minutes = 0;
        const char* end = fields[3].data() + fields[3].size();
        const auto [stop, ec] = std::from_chars(fields[3].data(), end, minutes);
        // Digits must fill the field: "30x" stops before its end and is refused, as is a number
        // too large for int.
        if (ec != std::errc() || stop != end || minutes < 1 || minutes > kMaxRecordingMinutes) {
            error = "the recording's length is 1 to 1440 minutes, not '" + fields[3] + "'";
            return std::nullopt;
        }
        recording.minutes = minutes;
    }
    // In any case, as the days are.
    std::string mode = fields[4];
    for (char& c : mode) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (mode == "muted") {
        recording.muted = true;
    } else if (!mode.empty() && mode != "heard") {
        error = "a recording is heard or muted, not '" + fields[4] + "'";
        return std::nullopt;
    }
    return recording;
}

std::string timedRecordingText(const TimedRecording& r) {
    return whenAndStationText(r.when) + "," + std::to_string(r.minutes) + "," +
           (r.muted ? "muted" : "heard");
}

std::string describeTimedRecording(const TimedRecording& r) {
    return describeWhenAndStation(r.when) + ", " + std::to_string(r.minutes) + " min, " +
           (r.muted ? "muted" : "heard");
}

std::string timedRecordingValueName(int number) {
    return "TimedRecording" + std::to_string(number);
}

// clock_ is declared before times_, so the copy is made before the parameter is moved from.
RecordingSchedule::RecordingSchedule(AlarmSchedule::WallClock clock, const TimeZone& zone)
    : clock_(clock), times_(std::move(clock), zone) {}

RecordingSchedule::Stored RecordingSchedule::read(SettingsKey& key) {
    Stored stored;
    readNumberedValues(
        key, kMaxTimedRecordings, timedRecordingValueName,
        [](const std::string& text, std::string& error) {
            auto recording = parseTimedRecording(text, error);
            // add() gives a once recording its date before it is stored, so stored text without
            // one is an error, while a recording handed to add() may leave it out.
            if (recording && !recording->when.days && recording->when.onceDate == CivilDate{})
                error = "a once recording without its date";
            return recording;
        },
        stored.recordings, stored.unreadable);
    return stored;
}

void RecordingSchedule::load(Stored stored) {
    AlarmSchedule::Stored times;
    for (const auto& [number, recording] : stored.recordings) times.alarms[number] = recording.when;
    times.unreadable = std::move(stored.unreadable);
    times_.load(std::move(times));
    // Moved last, as the loop above still reads it for the times.
    recordings_ = std::move(stored.recordings);
}

int RecordingSchedule::add(TimedRecording recording) {
    // Unreadable values count too, because they stay in the file under their numbers.
    if (recordings_.size() + times_.unreadable().size() >= size_t(kMaxTimedRecordings))
        throw std::invalid_argument("there are " + std::to_string(kMaxTimedRecordings) +
                                    " timed recordings already; remove one first");
    const int number = times_.add(recording.when);
    // With the date a once one was given.
    recording.when = times_.alarms().at(number);
    if (const auto other = overlapping(number, recording)) {
        times_.remove(number);
        throw std::invalid_argument("it would overlap recording " + std::to_string(*other) + " (" +
                                    describeTimedRecording(recordings_.at(*other)) + ")");
    }
    recordings_[number] = recording;
    return number;
}

bool RecordingSchedule::remove(int number) {
    recordings_.erase(number);
    return times_.remove(number);
}

void RecordingSchedule::write(SettingsKey& key, int number) const {
    const auto it = recordings_.find(number);
    // A number that remove() or check() has dropped is no longer here, so writing it deletes its
    // value.
    if (it == recordings_.end())
        key.DeleteValue(timedRecordingValueName(number));
    else
        key.WriteString(timedRecordingValueName(number), timedRecordingText(it->second));
}

std::optional<int> RecordingSchedule::overlapping(int number, const TimedRecording& r) const {
    const UnixTime now = clock_();
    // Where two could meet: round a once one's day, else the coming week (both repeat weekly; a
    // recording lasts a day at most).
    auto startsWithin = [this](const Alarm& when, UnixTime from, UnixTime to) {
        std::vector<UnixTime> starts;
        // Each search finds a start later than its argument: from - 1 lets in one at `from`
        // itself, and *at moves on to the next.
        for (auto at = times_.occurrenceAfter(when, from - 1); at && *at < to;
             at = times_.occurrenceAfter(when, *at))
            starts.push_back(*at);
        return starts;
    };
    auto window = [&](const Alarm& when) -> std::pair<UnixTime, UnixTime> {
        if (!when.days) {
            // Searching from two days back still finds a once one whose start has just passed.
            const UnixTime due = times_.occurrenceAfter(when, now - 2 * kDay).value_or(now);
            return {due - 2 * kDay, due + 2 * kDay};
        }
        // One day back covers a recording still running; nine ahead hold a whole week of starts
        // and room for their lengths.
        return {now - kDay, now + 9 * kDay};
    };
    for (const auto& [other, o] : recordings_) {
        if (other == number) continue;
        // A once recording sets the window, whichever of the two it is, since its day may lie far
        // beyond the coming week.
        std::pair<UnixTime, UnixTime> area = window(!r.when.days ? r.when : o.when);
        for (const UnixTime a : startsWithin(r.when, area.first, area.second))
            for (const UnixTime b : startsWithin(o.when, area.first, area.second))
                if (a < b + lengthOf(o) && b < a + lengthOf(r)) return other;
    }
    return std::nullopt;
}

std::string RecordingSchedule::listing() const {
    if (recordings_.empty() && times_.unreadable().empty()) return "no timed recordings are set";
    std::string text;
    // Going by number puts readable and unreadable entries in one order.
    for (int n = 1; n <= kMaxTimedRecordings; ++n) {
        std::string line;
        if (const auto it = recordings_.find(n); it != recordings_.end()) {
            line = std::to_string(n) + ": " + describeTimedRecording(it->second);
            if (const auto due = nextDue(n)) line += "; next " + localTimeText(times_.zone(), *due);
        } else if (const auto bad = times_.unreadable().find(n); bad != times_.unreadable().end()) {
            line = std::to_string(n) + ": cannot be read (" + bad->second + ")";
        } else {
            continue;
        }
        if (!text.empty()) text += "\n";
        text += line;
    }
    return text;
}

std::string RecordingSchedule::missedHint(const Event& event) const {
    const std::string at = localTimeText(times_.zone(), event.due);
    // "Mon 2027-01-04 07:00": the time first, then the day.
    return "Recording " + at.substr(at.size() - 5) + " missed (" + at.substr(0, at.size() - 6) +
           ")";
}

std::vector<RecordingSchedule::Event> RecordingSchedule::check() {
    std::vector<Event> events;
    const auto due = times_.check();
    if (due.empty()) return events;
    const UnixTime now = clock_();
    for (const AlarmSchedule::Event& e : due) {
        const auto it = recordings_.find(e.number);
        if (it == recordings_.end()) continue;
        const TimedRecording recording = it->second;
        const UnixTime end = e.due + lengthOf(recording);
        // Due at 07:00 for 30 minutes: found at 07:20 it starts with the end still 07:30, found at
        // 07:30 it is missed.
        events.push_back({now < end ? Event::Kind::Start : Event::Kind::Missed, e.number, recording,
                          e.due, end, e.gone});
        // The event keeps its own copy; a write() for this number then deletes the stored value.
        if (e.gone) recordings_.erase(it);
    }
    return events;
}

}  // namespace kelvari
