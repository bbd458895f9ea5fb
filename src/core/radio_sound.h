#pragma once
// The radio's sound on the computer: forwarded from its capture device to an output while the
// radio plays, and recorded on request. What the two stored values mean, and the one place that
// starts and stops the forwarder and the recorder as the radio is muted, unmuted, retuned to
// another device or closed.
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/settings/setting_names.h"
#include "platform/sound/recording_names.h"
#include "platform/sound/sound_device.h"
#include "platform/sound/sound_recorder.h"

namespace kelvari {

class SoundForwarder;

// The stored values (names in platform/setting_names.h):
// RecordFormat: missing or unknown: "flac"; else "wav" or "ogg" (soundFileExtension's names).
// AudioSource: missing or "auto": the radio device's own sound card, nothing for the ISA
// families (their sound comes on a cable); "none": no forwarding; else a capture device.
inline constexpr const char* kAutomaticSource = "auto";
inline constexpr const char* kNoSource = "none";
// AudioOutput: missing or "default": the system's output; else a playback device.
inline constexpr const char* kDefaultOutput = "default";

// What the station sends about what it plays (RDS), for a recording's tags; empty: nothing.
struct StationSends {
    std::string radioText;
    std::string artist, title;  // RadioText+
};

// The tags of a recording of stationName (empty: its frequency's name): the song's artist and
// title where the station tags them, the station then as the album; else the station as the
// artist and its radio text (or the station again) as the title.
RecordingTags recordingTagsFor(const std::string& stationName, uint32_t frequencyHz,
                               const StationSends& sent);

struct SoundRoute {
    std::optional<std::string> source;  // nothing: no forwarding
    std::string output = kDefaultOutput;
    bool operator==(const SoundRoute&) const = default;
};

// radioDeviceSource: the radio device's own capture device (soundSourceForRadio), or empty for a
// family without one.
SoundRoute resolveSoundRoute(const std::optional<std::string>& storedSource,
                             const std::optional<std::string>& storedOutput,
                             const std::function<std::optional<std::string>()>& radioDeviceSource);

// What the Sound panel says the automatic source is for the card chosen: the radio device's own
// sound card when one is found (`found`), else that there is none and what to do.
// deviceFamily: a radio device is the card chosen, at `devicePath` (empty: none found).
std::string automaticSourceText(bool deviceFamily, const std::string& devicePath,
                                const std::optional<std::string>& found);

class RadioSound {
  public:
    // Runs a function later on the thread that owns this (the window's event loop).
    using Post = std::function<void(std::function<void()>)>;
    struct Listener {
        virtual ~Listener() = default;
        // Forwarding or recording ended by itself (a device went away, the disk is full ...), or
        // a recording that was stopped could not be finished whole.
        virtual void soundProblem(const std::string& message) = 0;
        virtual void recordingChanged(bool recording) = 0;
    };

    // Makes a recording's file at a path (tests: a slow disk); empty: createRecordingFile.
    using MakeFile = std::function<std::unique_ptr<RecordingFile>(const std::string& path)>;

    // system may be null (a build without sound): nothing is forwarded, recording says why not.
    RadioSound(SoundSystem* system, Post post, Listener& listener, MakeFile makeFile = {});
    ~RadioSound();
    RadioSound(const RadioSound&) = delete;
    RadioSound& operator=(const RadioSound&) = delete;

    // Takes effect at once: a running forwarder is restarted on the new route.
    void setRoute(const SoundRoute& route);
    const SoundRoute& route() const { return route_; }
    // Unmuted: forwarding runs when there is a source. Muted: it stops, and so does a recording
    // (finished as stopRecording does).
    void setPlaying(bool playing);
    bool forwarding() const;
    // Off: the source is still captured (for a recording) but nothing goes to the output. A
    // running forwarder is restarted as for a new route; the recording carries on.
    void setSpeakerOff(bool off);
    bool speakerOff() const { return speakerOff_; }
    // Forwarding again after it ended by itself (a device that went and came back), when
    // playing and a source is chosen.
    void resumeForwarding();

    // Records into folder (made when missing) under the station's name or frequency and the
    // time. Throws SoundError when the radio is muted, has no source, or the file cannot be
    // made. Returns the file's path. sent: what the station says it plays, for the tags.
    std::string startRecording(const std::string& folder, const std::string& stationName,
                               uint32_t frequencyHz, const std::tm& localTime,
                               SoundFileFormat format = SoundFileFormat::Flac,
                               const StationSends& sent = {});
    struct Stopped {
        std::string path;
        // What it kept, when that was known at once (it had already ended by itself). Otherwise
        // the file is finished on the recorder's thread, and a problem doing so comes later
        // through the listener's soundProblem.
        std::optional<RecordingResult> result;
    };
    // Ends the recording (when one runs) without waiting for the disk. Another may start at once.
    std::optional<Stopped> stopRecording();
    bool recording() const { return recorder_ != nullptr; }
    std::string recordingPath() const;
    // Stopped recordings are still being written.
    bool finishing() const { return !finishing_.empty(); }
    // Waits until every stopped recording is closed whole (the program is ending); what they
    // would still report is dropped.
    void finishRecordings();

  private:
    void startForwarding();
    // On the route and speaker as they are now, when playing.
    void restartForwarding();
    void stopForwarding(const std::string& reason);
    void forwardingEnded(uint64_t generation, const std::string& message);
    void recordingEnded(uint64_t generation, const RecordingResult& result);
    // Takes the running recorder off the sound and lets its thread finish the file.
    void letRecordingFinish(const std::string& reason);

    SoundSystem* system_;
    Post post_;
    Listener& listener_;
    MakeFile makeFile_;
    SoundRoute route_{std::nullopt, kDefaultOutput};
    bool playing_ = false;
    bool speakerOff_ = false;
    std::unique_ptr<SoundForwarder> forwarder_;
    std::unique_ptr<SoundRecorder> recorder_;
    // Stopped recordings whose threads are still writing, by generation, with the reason they
    // were stopped for, which has been said already.
    struct Finishing {
        std::unique_ptr<SoundRecorder> recorder;
        std::string told;
    };
    std::map<uint64_t, Finishing> finishing_;
    // Which forwarder or recorder a late message is about; older ones are ignored.
    uint64_t forwarderGeneration_ = 0;
    uint64_t recorderGeneration_ = 0;
    // Messages posted from the sound threads check this before they touch us.
    std::shared_ptr<RadioSound*> self_;
};

}  // namespace kelvari
