// The receiver's timed recordings: setting them, starting them when due, waiting for a recording
// that runs, the speaker off for a muted one, and the radio put back when one ends.
#include <algorithm>
#include <stdexcept>

#include "core/receiver/receiver.h"
#include "core/tuning.h"

namespace kelvari {

namespace {
std::string clockText(const TimedRecording& r) {
    const std::string text = describeTimedRecording(r);
    return text.substr(0, 5);  // "07:00"
}
}  // namespace

UnixTime Receiver::wallNow() const {
    return deps_.wallClock ? deps_.wallClock() : UnixTime(std::time(nullptr));
}

ActionOutcome Receiver::addTimedRecording(const TimedRecording& recording) {
    if (!whenStarted([this, recording] { showRefusal(addTimedRecording(recording)); }))
        return {ActionOutcome::State::Queued, ""};
    if (recording.when.slot && !stations_.slot(recording.when.slot).Used)
        return {ActionOutcome::State::Refused,
                "no station is stored in slot " + std::to_string(recording.when.slot)};
    int number = 0;
    try {
        number = timedRecordings_->add(recording);
    } catch (const std::invalid_argument& e) {
        return {ActionOutcome::State::Refused, e.what()};
    }
    if (!settingsGroup([&](SettingsKey& key) { timedRecordings_->write(key, number); })) {
        timedRecordings_->remove(number);
        return {ActionOutcome::State::Refused, "the settings could not be written"};
    }
    std::string message = "recording " + std::to_string(number) + ": " +
                          describeTimedRecording(timedRecordings_->recordings().at(number));
    // Set all the same: a source may be chosen before its time.
    if (!sound_->route().source)
        message +=
            " (no sound source is chosen yet: choose one in the Sound panel, or it will "
            "not record)";
    return {ActionOutcome::State::Done, message};
}

ActionOutcome Receiver::removeTimedRecording(int number) {
    if (!whenStarted([this, number] { showRefusal(removeTimedRecording(number)); }))
        return {ActionOutcome::State::Queued, ""};
    RecordingSchedule::Stored kept{timedRecordings_->recordings(), timedRecordings_->unreadable()};
    if (!timedRecordings_->remove(number))
        return {ActionOutcome::State::Refused,
                "there is no timed recording " + std::to_string(number)};
    if (!settingsGroup([&](SettingsKey& key) { timedRecordings_->write(key, number); })) {
        timedRecordings_->load(std::move(kept));  // still stored, so still set
        return {ActionOutcome::State::Refused, "the settings could not be written"};
    }
    // One waiting is no longer asked for; one running goes on until stopped or its end.
    timedWaiting_.erase(std::remove_if(timedWaiting_.begin(), timedWaiting_.end(),
                                       [number](const auto& e) { return e.number == number; }),
                        timedWaiting_.end());
    return {ActionOutcome::State::Done, "timed recording " + std::to_string(number) + " removed"};
}

std::string Receiver::timedRecordingListing() const {
    if (!started_) return "Kelvari is still starting";
    return timedRecordings_->listing();
}

void Receiver::silenceSpeaker() {
    sound_->setSpeakerOff(true);
    muted_ = true;
    view().showMuted(true);
    playersSeeChange();
}

void Receiver::timedRecordingTick() {
    // Stopped by hand, ended by itself (a full disk: its message is shown) or at its time.
    if (timedRun_ && (!recording() || sound().recordingPath() != timedRun_->path))
        endTimedRecording();
    // Unmuted or retuned during a muted one: heard from now on.
    if (sound_->speakerOff() && !muted_) sound_->setSpeakerOff(false);

    for (const RecordingSchedule::Event& event : timedRecordings_->check()) {
        if (event.gone)
            settingsGroup([&](SettingsKey& key) { timedRecordings_->write(key, event.number); });
        if (event.kind == RecordingSchedule::Event::Kind::Missed) {
            alarmHint_ = timedRecordings_->missedHint(event);
            refreshHint();
        } else {
            timedWaiting_.push_back(event);
        }
    }
    if (timedWaiting_.empty()) return;
    const UnixTime now = wallNow();
    // Another recording ran through the whole time of one waiting: it is not made.
    for (auto it = timedWaiting_.begin(); it != timedWaiting_.end();) {
        if (now < it->end) {
            ++it;
            continue;
        }
        alarmHint_ = "Recording " + clockText(it->recording) +
                     " not made: another recording ran through its time";
        refreshHint();
        it = timedWaiting_.erase(it);
    }
    if (timedWaiting_.empty() || recording() || timedRun_) return;
    const RecordingSchedule::Event next = timedWaiting_.front();
    timedWaiting_.erase(timedWaiting_.begin());
    startTimedRecording(next);
}

void Receiver::startTimedRecording(const RecordingSchedule::Event& event) {
    RadioState& s = state();
    TimedRun run{event.number, event.recording, "", muted_, s.CurrentStation, s.Frequency};
    const Alarm& when = event.recording.when;
    // Off before anything sounds.
    if (event.recording.muted) sound_->setSpeakerOff(true);
    alarmHint_.clear();
    if (when.slot && stations_.slot(when.slot).Used) {
        tuneStation(when.slot);
    } else if (when.frequency) {
        tuneTo(when.frequency);
    } else if (when.slot) {
        alarmHint_ = "Recording: slot " + std::to_string(when.slot) + " is empty, " +
                     frequencyTitle(s.Frequency) + " is recorded";
    }
    if (muted_) {
        dispatch_.Unmute();
        showPlaying();
    }
    const ActionOutcome started = startRecordingAsked();
    if (started.state != ActionOutcome::State::Done) {
        alarmHint_ = "Recording " + clockText(event.recording) + " not made";
        view().showSoundMessage("The timed recording " + describeTimedRecording(event.recording) +
                                " did not start: " + started.message);
        timedRun_ = run;
        endTimedRecording();
        return;
    }
    if (event.recording.muted) silenceSpeaker();
    run.path = sound().recordingPath();
    // Its length counts on the steady clock: a clock set during it does not cut or stretch it.
    recordingTimed_ = run.path;
    recordUntilMs_ = steadyMilliseconds() + (event.end - std::min(wallNow(), event.end)) * 1000;
    timedRun_ = run;
    refreshHint();
}

void Receiver::endTimedRecording() {
    const TimedRun run = *timedRun_;
    timedRun_.reset();
    if (exited_) return;
    if (run.wasMuted) {
        if (!muted_ || sound_->speakerOff()) {
            dispatch_.Mute();
            showMutedMark();
        }
    } else if (state().Frequency != run.frequency || muted_) {
        const StationSlot& slot = stations_.slot(run.slot);
        if (slot.Used && slot.Frequency == run.frequency)
            tuneStation(run.slot);
        else
            tuneTo(run.frequency);
        if (muted_) {
            dispatch_.Unmute();
            showPlaying();
        }
    }
    sound_->setSpeakerOff(false);
    refreshHint();
}

}  // namespace kelvari
