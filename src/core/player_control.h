#pragma once
// What the desktop's players (media keys, panel applets, playerctl) and commands to the running
// program may do, and what they are shown. Each action is the tray's or the window's own: the
// program implements this over the receiver, so they run the same handlers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/band.h"
#include "core/command_line.h"
#include "core/dial_scale.h"
#include "core/radio_state.h"
#include "stations/station_table.h"

namespace kelvari {

struct PlayerStatus {
    bool muted = false;
    int32_t volume = 0;      // the volume slider, 0 to 15
    uint32_t frequency = 0;  // Hz
    int32_t station = 0;     // the stored station tuned (its slot), or 0
    std::string title;       // the station's name, or the frequency ("101.7 MHz")
    bool anyStationStored = false;
    // With RDS, what the station sends: its service name and radio text (empty: none).
    std::string serviceName;
    std::string radioText;
    // RadioText+: the song's artist and title, where the station tags its text (empty: none).
    std::string songArtist;
    std::string songTitle;
    bool operator==(const PlayerStatus&) const = default;
};

// What an action asked by another start came to: done, left until start-up has finished (its
// failure is then shown as the tray's would be), or refused and why.
struct ActionOutcome {
    enum class State { Done, Queued, Refused };
    State state = State::Done;
    std::string message;  // Done: what it did (may be empty); Refused: why
    bool operator==(const ActionOutcome&) const = default;
};

class PlayerControl {
  public:
    virtual ~PlayerControl() = default;
    virtual void toggleMute() = 0;
    virtual void mute() = 0;
    virtual void unmute() = 0;
    virtual void nextStation() = 0;
    virtual void previousStation() = 0;
    // A used slot, as the tray menu chooses it.
    virtual void chooseStation(int32_t slot) = 0;
    // The dial moved to the frequency, as by hand.
    virtual void tuneTo(uint32_t frequency) = 0;
    // Why the dial cannot go to the frequency (outside its band); none when it can.
    virtual std::optional<std::string> tuneRefused(uint32_t /*frequency*/) const {
        return std::nullopt;
    }
    // The volume slider moved to the position (0 to 15).
    virtual void setVolume(int32_t position) = 0;
    virtual void showWindow() = 0;
    // The exit path, the on-exit choice included.
    virtual void quit() = 0;
    // The tray's Record item, as checked and unchecked, answering instead of showing a message;
    // the Sleep menu (0: off).
    // format: this recording's own, when not the one chosen in the Sound panel.
    virtual ActionOutcome startRecording(std::optional<SoundFileFormat> format) = 0;
    virtual ActionOutcome stopRecording() = 0;
    virtual void setSleep(int32_t minutes) = 0;
    // Alarms: set one, remove one, list them (see core/alarm_schedule.h).
    virtual ActionOutcome addAlarm(const Alarm& alarm) = 0;
    virtual ActionOutcome removeAlarm(int32_t number) = 0;
    virtual std::string alarmListing() const = 0;
    // Timed recordings: the same (see core/timed_recording.h).
    virtual ActionOutcome addTimedRecording(const TimedRecording& recording) = 0;
    virtual ActionOutcome removeTimedRecording(int32_t number) = 0;
    virtual std::string timedRecordingListing() const = 0;
    // The stations to a CSV file, or from one (or a registry export), replacing or filling.
    virtual ActionOutcome wake(int32_t fadeSeconds) = 0;
    virtual ActionOutcome recordFor(int32_t minutes) = 0;
    virtual ActionOutcome exportStations(const std::string& path) = 0;
    virtual ActionOutcome importStations(const std::string& path, bool fill) = 0;
    // Find all stations on the radio device into the presets (replace: the named slots too).
    virtual ActionOutcome findStations(bool replace) = 0;
    // How a radio device finds stations: stored when it changes.
    virtual void setRegion(Region region) = 0;
    virtual void setSensitivity(int32_t percent) = 0;

    virtual PlayerStatus status() const = 0;
    // Why the card cannot be driven now (a radio device that is unusable), empty while it
    // works: a command that drove it did not do what it asked.
    virtual std::string cardError() const { return {}; }
    virtual bool isStationStored(int32_t slot) const = 0;
};

// What players are shown of the radio: the current station counts as tuned while the dial
// (on its scale) stands where its frequency snaps to.
PlayerStatus playerStatusOf(const RadioState& state, const StationTable& stations, bool muted,
                            const DialScale& scale = DialScale());

// "101.7 MHz", "88 MHz" with one decimal at least: "88.0 MHz"; 50 kHz steps keep two.
std::string frequencyTitle(uint32_t frequency);

struct CommandOutcome {
    int status = 0;  // the second start's exit status
    std::string message;
};

// Runs the commands in order, each as its tray item or control would; none shows the window.
// A command that cannot run (a station not stored) runs none of them: status 2 and why. A
// recording that cannot start or finish ends the run there: status 1 and why.
CommandOutcome runRemoteCommands(const std::vector<RemoteCommand>& commands, PlayerControl& player);

}  // namespace kelvari
