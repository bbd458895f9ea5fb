/*
 * Starts and stops the forwarding of captured sound, and the recorder fed from it, as the play
 * state, route or speaker setting changes. Frames reach the recorder through a tap on the
 * forwarder that holds a plain pointer, so the tap is cleared before a recorder is handed over or
 * destroyed. When either ends, a callback posts the news to the owner's thread with a generation
 * number, which is compared there with the current one. A stopped recorder waits in finishing_
 * until its report arrives or finishRecordings() clears the map. Free functions work out the
 * route, the panel's text and the recording's tags.
 */
#include "core/radio_sound.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/player_control.h"
#include "platform/sound/sound_forwarder.h"

namespace kelvari {

SoundRoute resolveSoundRoute(const std::optional<std::string>& storedSource,
                             const std::optional<std::string>& storedOutput,
                             const std::function<std::optional<std::string>()>& radioDeviceSource) {
    SoundRoute route;
    const std::string source = storedSource.value_or("");
    // An unset value, an empty one and "auto" all ask the lookup function; without that function,
    // as with "none", the route has no source. Other text is taken as the device name without a
    // check.
    if (source.empty() || source == kAutomaticSource) {
        if (radioDeviceSource) route.source = radioDeviceSource();
    } else if (source != kNoSource) {
        route.source = source;
    }
    const std::string output = storedOutput.value_or("");
    route.output = output.empty() ? kDefaultOutput : output;
    return route;
}

std::string automaticSourceText(bool deviceFamily, const std::string& devicePath,
                                const std::optional<std::string>& found) {
    if (!deviceFamily) return "Automatic: none for this card";
    if (devicePath.empty()) return "Automatic: none without a radio device";
    if (found) return "Automatic: " + *found + ", the receiver's own";
    return "Automatic: none found for " + devicePath;
}

RadioSound::RadioSound(SoundSystem* system, Post post, Listener& listener, MakeFile makeFile)
    : system_(system),
      post_(std::move(post)),
      listener_(listener),
      makeFile_(std::move(makeFile)),
      self_(std::make_shared<RadioSound*>(this)) {}

RadioSound::~RadioSound() {
    // Posted messages hold only a weak pointer to this, so one that runs after the reset finds
    // nothing and does not touch the object.
    self_.reset();
    if (recorder_) {
        if (forwarder_) forwarder_->setTap({});
        recorder_->finish();
    }
    forwarder_.reset();
    finishRecordings();
}

void RadioSound::setRoute(const SoundRoute& route) {
    if (route == route_) return;
    route_ = route;
    restartForwarding();
}

void RadioSound::setSpeakerOff(bool off) {
    if (off == speakerOff_) return;
    speakerOff_ = off;
    restartForwarding();
}

void RadioSound::restartForwarding() {
    if (!playing_) return;
    // Losing the source ends a running recording too, since stopForwarding() lets the recorder
    // finish; a change to another source does not.
    if (!route_.source) {
        stopForwarding("");
        return;
    }
    // The recording carries on from the new source.
    if (forwarder_) {
        // startForwarding() does nothing while forwarder_ is set, so the old forwarder has to go
        // first. recorder_ is left alone and the new forwarder is built with a tap to it.
        forwarder_->setTap({});
        forwarder_.reset();
    }
    startForwarding();
}

void RadioSound::setPlaying(bool playing) {
    if (playing == playing_) return;
    playing_ = playing;
    if (playing)
        startForwarding();
    else
        stopForwarding("");
}

bool RadioSound::forwarding() const { return forwarder_ && forwarder_->running(); }

void RadioSound::resumeForwarding() {
    // Has an effect only once the ended forwarder has been dropped by forwardingEnded(); with one
    // still in place startForwarding() returns at once.
    if (playing_) startForwarding();
}

void RadioSound::startForwarding() {
    if (!system_ || !route_.source || forwarder_) return;
    ForwardingOptions options;
    options.source = *route_.source;
    options.output = speakerOff_ ? std::string() : route_.output;
    // Numbers this forwarder for its end message. If forwarder 1 ends by itself but a route change
    // makes number 2 before the message is handled, the 1 no longer matches and the new forwarder
    // keeps running.
    const uint64_t generation = ++forwarderGeneration_;
    std::weak_ptr<RadioSound*> self = self_;
    Post post = post_;
    SoundRecorder* recorder = recorder_.get();
    forwarder_ = std::make_unique<SoundForwarder>(
        *system_, options,
        [self, post, generation](const std::string& message) {
            post([self, generation, message] {
                if (auto alive = self.lock()) (*alive)->forwardingEnded(generation, message);
            });
        },
        recorder ? SoundForwarder::Tap([recorder](const int16_t* frames, size_t count) {
            recorder->push(frames, count);
        })
                 : SoundForwarder::Tap());
}

void RadioSound::stopForwarding(const std::string& reason) {
    // The tap goes first because letRecordingFinish() moves the recorder out of recorder_, and no
    // more frames may be pushed to it once it is told to stop.
    if (forwarder_) forwarder_->setTap({});
    if (recorder_) letRecordingFinish(reason);
    forwarder_.reset();
}

void RadioSound::letRecordingFinish(const std::string& reason) {
    if (forwarder_) forwarder_->setTap({});
    recorder_->stop(reason);
    // Filed under its own generation so that recordingEnded() can find it. The move leaves
    // recorder_ null, which is what lets another recording start while this file is still being
    // written.
    finishing_[recorderGeneration_] = {std::move(recorder_), reason};
    listener_.recordingChanged(false);
}

void RadioSound::forwardingEnded(uint64_t generation, const std::string& message) {
    // Also ignores the message of a forwarder that was already stopped here, where the number
    // still matches but forwarder_ is null.
    if (generation != forwarderGeneration_ || !forwarder_) return;
    // The message is passed on as the recording's stop reason, so a report from the recorder with
    // the same text is not shown a second time.
    stopForwarding(message);
    // A box of its own, beginning as a sentence does.
    std::string shown = message;
    if (!shown.empty() && shown[0] >= 'a' && shown[0] <= 'z') shown[0] = char(shown[0] - 'a' + 'A');
    listener_.soundProblem(shown);
}

RecordingTags recordingTagsFor(const std::string& stationName, uint32_t frequencyHz,
                               const StationSends& sent) {
    RecordingTags tags;
    const std::string station = stationName.empty() ? frequencyTitle(frequencyHz) : stationName;
    // Each tag falls back by itself: an artist sent without a title is kept, and the title becomes
    // the radio text or, failing that, the station.
    tags.artist = sent.artist.empty() ? station : sent.artist;
    tags.title = !sent.title.empty()       ? sent.title
                 : !sent.radioText.empty() ? sent.radioText
                                           : station;
    // The station stays in the file where the song's artist takes its place.
    if (!sent.artist.empty()) tags.album = station;
    return tags;
}

std::string RadioSound::startRecording(const std::string& folder, const std::string& stationName,
                                       uint32_t frequencyHz, const std::tm& localTime,
                                       SoundFileFormat format, const StationSends& sent) {
    if (!system_) throw SoundError("Sound is not available in this build.");
    if (!playing_) throw SoundError("The radio is muted: unmute it to record.");
    if (!route_.source)
        throw SoundError("No sound source is chosen: choose one in the Sound panel to record.");
    // A second call while recording changes nothing: the new folder, name and format are ignored
    // and the running file's path is returned.
    if (recorder_) return recorder_->path();
    // The source opens on the forwarder's thread: no file for a source that cannot be opened.
    if (!forwarder_) startForwarding();
    if (!forwarder_->waitForStart()) {
        // Read before stopForwarding() destroys the forwarder. An end message that forwarder has
        // posted then finds forwarder_ null, so the exception is the only report.
        const std::string why = forwarder_->endMessage();
        stopForwarding("");
        // Not the forwarding's own words again (a box with them may be open already): what
        // it means for the recording.
        throw SoundError(
            "The recording did not start: " +
            (why.empty() ? "the sound source " + *route_.source + " did not start." : why));
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw SoundError("Cannot make the folder " + folder + ": " + ec.message() + ".");
    const std::string path =
        unusedFileName((std::filesystem::path(folder) /
                        recordingFileName(stationName, frequencyHz, localTime, format))
                           .string(),
                       [](const std::string& p) {
                           std::error_code e;
                           return std::filesystem::exists(p, e);
                       });
    // Raised only after the checks and the folder have succeeded; the callback below carries this
    // number back to recordingEnded().
    const uint64_t generation = ++recorderGeneration_;
    std::weak_ptr<RadioSound*> self = self_;
    Post post = post_;
    RecordingTags tags = recordingTagsFor(stationName, frequencyHz, sent);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &localTime);
    tags.date = date;
    recorder_ = std::make_unique<SoundRecorder>(
        path, format, SoundFormat{},
        [self, post, generation](const RecordingResult& result) {
            post([self, generation, result] {
                if (auto alive = self.lock()) (*alive)->recordingEnded(generation, result);
            });
        },
        makeFile_ ? makeFile_(path) : nullptr, SoundRecorder::kDiskReserve,
        SoundRecorder::kWavDataLimit, tags);
    SoundRecorder* recorder = recorder_.get();
    // The forwarder is already running, so the tap is set only now that the recorder exists; sound
    // captured before this point is not in the file.
    forwarder_->setTap(
        [recorder](const int16_t* frames, size_t count) { recorder->push(frames, count); });
    listener_.recordingChanged(true);
    return path;
}

std::optional<RadioSound::Stopped> RadioSound::stopRecording() {
    if (!recorder_) return std::nullopt;
    // The path is copied first, as both ways out below leave recorder_ null.
    Stopped stopped{recorder_->path(), std::nullopt};
    if (!recorder_->running()) {
        // It ended by itself and its report is on the way: the file is closed, so this does
        // not wait, and the report finds nothing left to say.
        if (forwarder_) forwarder_->setTap({});
        stopped.result = recorder_->finish();
        recorder_.reset();
        listener_.recordingChanged(false);
        return stopped;
    }
    letRecordingFinish("");
    return stopped;
}

std::string RadioSound::recordingPath() const { return recorder_ ? recorder_->path() : ""; }

void RadioSound::finishRecordings() {
    // Each recorder's destructor waits for its file.
    finishing_.clear();
}

void RadioSound::recordingEnded(uint64_t generation, const RecordingResult& result) {
    // An entry here means the recording was stopped on request or along with the forwarding, and
    // listeners have already heard recordingChanged(false).
    if (auto f = finishing_.find(generation); f != finishing_.end()) {
        const std::string told = f->second.told;
        finishing_.erase(f);  // its thread has done its work: this does not wait for the disk
        // If the forwarding ended with "device lost" and the recorder reports the same words,
        // nothing more is shown; a different message, such as one about the disk, still is.
        if (!result.message.empty() && result.message != told)
            listener_.soundProblem(result.message);
        return;
    }
    // What remains is a recorder that ended by itself. After stopRecording() has collected such a
    // recorder, recorder_ is null or a newer one with a higher number, and the report is ignored.
    if (generation != recorderGeneration_ || !recorder_) return;
    if (forwarder_) forwarder_->setTap({});
    recorder_.reset();
    listener_.recordingChanged(false);
    if (!result.message.empty()) listener_.soundProblem(result.message);
}

}  // namespace kelvari
