#pragma once
// Recording what the card plays into the music folder: the file's name from the station and the
// time, and what the tray, the window and a command from another start are told.
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "core/player_control.h"
#include "core/radio_sound.h"
#include "core/radio_state.h"
#include "stations/station_table.h"

namespace kelvari {

class RecordingControl {
  public:
    // musicFolder, localTime: where recordings go and what time it is (empty: the user's music
    // folder, the clock).
    RecordingControl(RadioSound& sound, std::function<std::string()> musicFolder,
                     std::function<std::tm()> localTime);

    // Starts one (nothing when one runs); throws SoundError with the reason it cannot.
    // sent: what the station says it plays (RDS), for the file's tags.
    void start(const RadioState& state, const StationTable& stations, SoundFileFormat format,
               const StationSends& sent = {});
    // The same, answered to another start.
    ActionOutcome startAsked(const RadioState& state, const StationTable& stations,
                             SoundFileFormat format, const StationSends& sent = {});
    // Stops it; the message when it had already ended by itself with one (a problem finishing
    // the file comes later, as a sound problem).
    std::optional<std::string> stop();
    ActionOutcome stopAsked();
    bool recording() const { return sound_.recording(); }

  private:
    RadioSound& sound_;
    std::function<std::string()> musicFolder_;
    std::function<std::tm()> localTime_;
};

}  // namespace kelvari
