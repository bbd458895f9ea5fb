/*
 * Builds what players are shown from the radio's state, and carries out the commands of another
 * start. runRemoteCommands makes two passes: the first checks the commands that can be refused
 * beforehand, the second calls the matching PlayerControl method for each command in order and
 * stops at the first failure. The status is 2 for a refusal before the run, 1 for a failure during
 * it and 0 otherwise.
 */
#include "core/player_control.h"

#include <algorithm>

#include "core/tuning.h"

namespace kelvari {

std::string frequencyTitle(uint32_t frequency) {
    // Rounds to the nearest 10 kHz and goes on in hundredths of a megahertz, without floating
    // point: 101700000 Hz gives 10170, split into 101 and 70.
    const uint32_t tenKhz = (frequency + 5000) / 10000;
    std::string text = std::to_string(tenKhz / 100) + ".";
    const uint32_t hundredths = tenKhz % 100;
    // One decimal is kept even when it is zero: 70 becomes "7" and 0 becomes "0". Below 10 the
    // leading zero is needed, or 100.05 MHz would read as 100.5.
    if (hundredths % 10 == 0)
        text += std::to_string(hundredths / 10);
    else
        text += (hundredths < 10 ? "0" : "") + std::to_string(hundredths);
    return text + " MHz";
}

PlayerStatus playerStatusOf(const RadioState& state, const StationTable& stations, bool muted,
                            const DialScale& scale) {
    PlayerStatus status;
    status.muted = muted;
    status.volume = std::clamp(state.VolumePosition, 0, kVolumePositions);
    status.frequency = state.Frequency;
    for (int slot = 1; slot <= StationTable::kSlots; ++slot)
        if (stations.slot(slot).Used) status.anyStationStored = true;
    // CurrentStation alone does not prove that the station is tuned, since the dial can stand
    // elsewhere. If the slot is unused, unnamed or on another step, station stays 0 and the title
    // shows the frequency.
    const StationSlot& current = stations.slot(state.CurrentStation);
    if (current.Used && !current.Name.empty() &&
        scale.sameStation(current.Frequency, state.Frequency))
        status.station = state.CurrentStation;
    status.title = status.station ? current.Name : frequencyTitle(state.Frequency);
    return status;
}

namespace {
// The commands that tune, mute or set the volume on the card.
bool drivesTheCard(RemoteCommand::Kind kind) {
    using Kind = RemoteCommand::Kind;
    switch (kind) {
        case Kind::Mute:
        case Kind::Unmute:
        case Kind::ToggleMute:
        case Kind::Next:
        case Kind::Previous:
        case Kind::Station:
        case Kind::Tune:
        case Kind::Volume:
            return true;
        default:
            return false;
    }
}
}  // namespace

CommandOutcome runRemoteCommands(const std::vector<RemoteCommand>& commands,
                                 PlayerControl& player) {
    using Kind = RemoteCommand::Kind;
    bool anyStored = false;
    for (int slot = 1; slot <= StationTable::kSlots; ++slot)
        if (player.isStationStored(slot)) anyStored = true;
    // The whole line is checked before anything acts: when a mute is followed by a station from an
    // empty slot, nothing is muted. The slots count as they are stored before the run.
    for (const RemoteCommand& c : commands) {
        if (c.kind == Kind::Station && !player.isStationStored(c.number))
            return {2, "no station is stored in slot " + std::to_string(c.number)};
        if (c.kind == Kind::Tune)
            if (const auto why = player.tuneRefused(c.frequency)) return {2, "--tune: " + *why};
        // Refused as --station is: nothing to step to is no success.
        if ((c.kind == Kind::Next || c.kind == Kind::Previous) && !anyStored)
            return {2, std::string(c.kind == Kind::Next ? "--next" : "--previous") +
                           ": no station is stored to step to"};
    }
    if (commands.empty()) player.showWindow();
    std::string note;
    // false: the run ends with the refusal.
    auto answered = [&](const ActionOutcome& outcome, const char* what) {
        // On a refusal the note carries the reason that goes back with status 1.
        if (outcome.state == ActionOutcome::State::Refused) {
            note = std::string(what) + ": " + outcome.message;
            return false;
        }
        // A queued action is no failure, so the run goes on. A later message replaces an earlier
        // one, while an action done without a message leaves the note as it was.
        if (outcome.state == ActionOutcome::State::Queued)
            note = "Kelvari is still starting; it will act on the command once it has started";
        else if (!outcome.message.empty())
            note = outcome.message;
        return true;
    };
    // Commands already carried out stay in effect when a later one ends the run.
    for (const RemoteCommand& c : commands) {
        switch (c.kind) {
            case Kind::Mute:
                player.mute();
                break;
            case Kind::Unmute:
                player.unmute();
                break;
            case Kind::ToggleMute:
                player.toggleMute();
                break;
            case Kind::Next:
                player.nextStation();
                break;
            case Kind::Previous:
                player.previousStation();
                break;
            case Kind::Station:
                player.chooseStation(c.number);
                break;
            case Kind::Tune:
                player.tuneTo(c.frequency);
                break;
            case Kind::Volume:
                player.setVolume(c.number);
                break;
            case Kind::Quit:
                player.quit();
                break;
            case Kind::Record:
                if (!answered(player.startRecording(c.format), "cannot record")) return {1, note};
                break;
            case Kind::StopRecording:
                if (!answered(player.stopRecording(), "the recording did not end cleanly"))
                    return {1, note};
                break;
            case Kind::Sleep:
                player.setSleep(c.number);
                break;
            case Kind::Alarm:
                // The optional is dereferenced, so a command of this kind has to carry its alarm;
                // RecordAt needs its timed recording in the same way.
                if (!answered(player.addAlarm(*c.alarm), "cannot set the alarm")) return {1, note};
                break;
            case Kind::RemoveAlarm:
                if (!answered(player.removeAlarm(c.number), "cannot remove the alarm"))
                    return {1, note};
                break;
            case Kind::ListAlarms:
                note = player.alarmListing();
                break;
            case Kind::RecordAt:
                if (!answered(player.addTimedRecording(*c.timed), "cannot set the recording"))
                    return {1, note};
                break;
            case Kind::RemoveTimedRecording:
                if (!answered(player.removeTimedRecording(c.number), "cannot remove the recording"))
                    return {1, note};
                break;
            case Kind::ListTimedRecordings:
                note = player.timedRecordingListing();
                break;
            case Kind::Wake:
                if (!answered(player.wake(c.number), "cannot wake")) return {1, note};
                break;
            case Kind::RecordFor:
                if (!answered(player.recordFor(c.number), "cannot record")) return {1, note};
                break;
            case Kind::ExportStations:
                if (!answered(player.exportStations(c.path), "cannot export the stations"))
                    return {1, note};
                break;
            case Kind::ImportStations:
                if (!answered(player.importStations(c.path, c.fill), "nothing was imported"))
                    return {1, note};
                break;
            case Kind::Region:
                // The number is cast as it stands, so it has to be a Region's value already when
                // the command is built.
                player.setRegion(Region(c.number));
                break;
            case Kind::Sensitivity:
                player.setSensitivity(c.number);
                break;
            case Kind::FindStations:
                if (!answered(player.findStations(c.number == 1), "cannot find the stations"))
                    return {1, note};
                break;
        }
        // The calls that drive the card return nothing, so a failure shows only in cardError().
        // Asking after each of them stops the run at that command; other kinds skip the question,
        // so an unusable device does not fail a sleep command.
        if (drivesTheCard(c.kind))
            if (const std::string error = player.cardError(); !error.empty()) return {1, error};
    }
    return {0, note};
}

}  // namespace kelvari
