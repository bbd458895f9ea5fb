/*
 * Passes what the players ask on to one Receiver and reads back what they are shown. Nothing is
 * kept here but the reference, so the receiver must outlive this object, and the outcome of an
 * action is the receiver's answer handed back unchanged. Only the tuning check, the status and the
 * stored-station check work something out here, from the receiver's dial scale, stations and RDS
 * texts.
 */
#include "core/receiver/receiver_player.h"

#include <tuple>

#include "core/receiver/receiver.h"

namespace kelvari {

void ReceiverPlayer::toggleMute() { receiver_.toggleMute(); }
void ReceiverPlayer::mute() { receiver_.mute(); }
void ReceiverPlayer::unmute() { receiver_.unmute(); }
void ReceiverPlayer::nextStation() { receiver_.nextStation(); }
void ReceiverPlayer::previousStation() { receiver_.previousStation(); }
void ReceiverPlayer::chooseStation(int32_t slot) { receiver_.chooseStation(slot); }
void ReceiverPlayer::tuneTo(uint32_t frequency) { receiver_.tuneTo(frequency); }

// Tunes nothing: it gives the reason against a frequency, or nullopt for no objection. tuneTo does
// not ask it, so a caller that wants the reason asks here first.
std::optional<std::string> ReceiverPlayer::tuneRefused(uint32_t frequency) const {
    // While starting, the band of the device to be opened is not known yet: the dial takes
    // it as it comes.
    const DialScale& dial = receiver_.dialScale();
    if (!receiver_.started() || dial.covers(frequency)) return std::nullopt;
    return frequencyTitle(frequency) + " is outside the dial's band, " + dial.bandText();
}
void ReceiverPlayer::setVolume(int32_t position) { receiver_.setVolume(position); }
void ReceiverPlayer::showWindow() { receiver_.showWindow(); }
void ReceiverPlayer::quit() { receiver_.quit(); }
ActionOutcome ReceiverPlayer::startRecording(std::optional<SoundFileFormat> format) {
    return receiver_.startRecordingAsked(format);
}
ActionOutcome ReceiverPlayer::stopRecording() { return receiver_.stopRecordingAsked(); }
void ReceiverPlayer::setSleep(int32_t minutes) { receiver_.setSleep(minutes); }
ActionOutcome ReceiverPlayer::addAlarm(const Alarm& alarm) { return receiver_.addAlarm(alarm); }
ActionOutcome ReceiverPlayer::removeAlarm(int32_t number) { return receiver_.removeAlarm(number); }
std::string ReceiverPlayer::alarmListing() const { return receiver_.alarmListing(); }
// Queued, with an empty message, means the start-up still runs: the receiver adds the recording
// afterwards and shows a refusal itself, so Queued does not promise that it gets set.
ActionOutcome ReceiverPlayer::addTimedRecording(const TimedRecording& recording) {
    return receiver_.addTimedRecording(recording);
}
ActionOutcome ReceiverPlayer::removeTimedRecording(int32_t number) {
    return receiver_.removeTimedRecording(number);
}
std::string ReceiverPlayer::timedRecordingListing() const {
    return receiver_.timedRecordingListing();
}
ActionOutcome ReceiverPlayer::wake(int32_t fadeSeconds) { return receiver_.wake(fadeSeconds); }
ActionOutcome ReceiverPlayer::recordFor(int32_t minutes) { return receiver_.recordFor(minutes); }
ActionOutcome ReceiverPlayer::exportStations(const std::string& path) {
    return receiver_.exportStations(path);
}
ActionOutcome ReceiverPlayer::importStations(const std::string& path, bool fill) {
    return receiver_.importStations(path, fill);
}
void ReceiverPlayer::setRegion(Region region) { receiver_.setRegion(region); }
void ReceiverPlayer::setSensitivity(int32_t percent) { receiver_.setSensitivity(percent); }
ActionOutcome ReceiverPlayer::findStations(bool replace) {
    return receiver_.findStationsAsked(replace);
}

PlayerStatus ReceiverPlayer::status() const {
    // This fills the status as a whole, so the RDS fields must be set after it.
    PlayerStatus status = playerStatusOf(receiver_.state(), receiver_.stations(), receiver_.muted(),
                                         receiver_.dialScale());
    status.serviceName = receiver_.rdsName();
    status.radioText = receiver_.rdsText();
    // std::tie assigns by position: the artist first, then the title.
    std::tie(status.songArtist, status.songTitle) = receiver_.rdsSong();
    return status;
}

std::string ReceiverPlayer::cardError() const { return receiver_.radioDeviceError(); }

// Until the start-up is through, true means only that nothing speaks against the slot yet.
bool ReceiverPlayer::isStationStored(int32_t slot) const {
    // Before the start-up has read the stations, the receiver judges the choice itself.
    if (!receiver_.started()) return true;
    return receiver_.stations().slot(slot).Used;
}

}  // namespace kelvari
