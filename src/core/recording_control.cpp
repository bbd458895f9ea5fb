/*
 * Turns a request to record into one call on RadioSound, and what comes back into words for the
 * asker. The start path gathers folder, station name and time; the asked variant runs the same
 * path and turns its exception into a refusal. Whether a recording runs is known to RadioSound
 * alone, so nothing here can disagree with it.
 */
#include "core/recording_control.h"

#include <utility>

#include "platform/sound/recording_names.h"

namespace kelvari {

RecordingControl::RecordingControl(RadioSound& sound, std::function<std::string()> musicFolder,
                                   std::function<std::tm()> localTime)
    : sound_(sound), musicFolder_(std::move(musicFolder)), localTime_(std::move(localTime)) {}

void RecordingControl::start(const RadioState& state, const StationTable& stations,
                             SoundFileFormat format, const StationSends& sent) {
    // A running recording keeps its file and format; startAsked then answers Done with that one's
    // path.
    if (sound_.recording()) return;
    // With the slot stored at 98500000 and the dial at 98600000, the name stays empty.
    const StationSlot& slot = stations.slot(state.CurrentStation);
    // The station's name only when the dial stands on it.
    const std::string name = slot.Used && slot.Frequency == state.Frequency ? slot.Name : "";
    std::tm now{};
    if (localTime_) {
        now = localTime_();
    } else {
        const std::time_t t = std::time(nullptr);
#ifdef _WIN32
        // The two functions take their arguments in opposite order: the result comes first here,
        // the time first in localtime_r.
        localtime_s(&now, &t);
#else
        localtime_r(&t, &now);
#endif
    }
    sound_.startRecording(musicFolder_ ? musicFolder_() : userMusicFolder(), name, state.Frequency,
                          now, format, sent);
}

ActionOutcome RecordingControl::startAsked(const RadioState& state, const StationTable& stations,
                                           SoundFileFormat format, const StationSends& sent) {
    try {
        start(state, stations, format, sent);
    } catch (const SoundError& e) {
        return {ActionOutcome::State::Refused, e.what()};
    }
    return {ActionOutcome::State::Done, "recording into " + sound_.recordingPath()};
}

// nullopt covers both nothing running and a recording whose result is not there yet.
std::optional<std::string> RecordingControl::stop() {
    const auto stopped = sound_.stopRecording();
    if (stopped && stopped->result && !stopped->result->message.empty())
        return stopped->result->message;
    return std::nullopt;
}

ActionOutcome RecordingControl::stopAsked() {
    const auto stopped = sound_.stopRecording();
    if (!stopped) return {ActionOutcome::State::Done, "nothing was being recorded"};
    // It had ended by itself: why.
    if (stopped->result && !stopped->result->message.empty())
        return {ActionOutcome::State::Refused, stopped->result->message};
    // The disk may take seconds: the window shows a problem with the file once it is known.
    return {ActionOutcome::State::Done, "the recording is being finished into " + stopped->path};
}

}  // namespace kelvari
