#pragma once
// The receiver: the start-up sequence, the handlers behind every control and menu item, the
// properties apply, the scan and the exit path, as plain C++. It reads and shows everything
// through a ReceiverView, so the sequences are tested without a window.
//
// Two kinds of entry: the control handlers (dialMoved, volumeMoved, editorSlotChanged, ...) run
// when the view's control changes, exactly as its widget reports it; the user actions
// (toggleMute, chooseStation, tuneTo, quit, ...) are what the tray, the desktop's media keys or
// a command to the running program ask for, and wait while the start-up is still under way.
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/alarm_schedule.h"
#include "core/device_watch.h"
#include "core/dial_scale.h"
#include "core/dispatch.h"
#include "core/finding_choices.h"
#include "core/player_control.h"
#include "core/radio_sound.h"
#include "core/receiver/receiver_view.h"
#include "core/recording_control.h"
#include "core/recording_sign.h"
#include "core/scan/scan.h"
#include "core/scan/station_search.h"
#include "core/signal_meter.h"
#include "core/sleep_timer.h"
#include "core/sound_choices.h"
#include "core/timed_recording.h"
#include "core/tray_hint.h"
#include "platform/ports/port_access_check.h"
#include "platform/settings/settings_store.h"
#include "stations/station_table.h"

namespace kelvari {

// What the receiver works with; the program passes the real ones, tests their stand-ins. Each
// one not given is left empty ({}), which says what stands in for it.
struct ReceiverDeps {
    CardDispatch& dispatch;
    SettingsStore& store;
    // The start-up port-access check, which shows its own message when it must (empty: none).
    std::function<void()> checkPortAccess = {};
    // Where start-up's other "Access error" goes: a stored port it will not use.
    MessageSink accessMessage = {};
    // The information panel's system line.
    std::string systemLine = {};
    // The scan's waits and thread (empty: the real 10 ms sleeps and a real thread).
    ScanTiming* scanTiming = {};
    ScanThreadStarter* scanThreadStarter = {};
    // Sound on the computer: the devices (empty: none, nothing is forwarded) and a way to run a
    // function on the interface thread from any thread (the sound threads' reports).
    SoundSystem* soundSystem = {};
    RadioSound::Post postFromAnyThread = {};
    // Makes a recording's file (empty: a file on the disk).
    RadioSound::MakeFile recordingFile = {};
    // A radio device's own capture device, for automatic forwarding (empty: looked up under
    // /sys). The ISA families have none: their sound comes on a cable.
    std::function<std::optional<std::string>(const std::string& node)> radioDeviceSoundSource = {};
    // Where recordings go and what time it is (empty: the user's music folder, the clock).
    std::function<std::string()> musicFolder = {};
    std::function<std::tm()> localTime = {};
    // The steady clock of the sleep timer and of a recording's time (empty: the system's).
    SleepTimer::Clock sleepClock = {};
    // The alarms' wall clock and zone (empty, null: the system's).
    AlarmSchedule::WallClock wallClock = {};
    const TimeZone* timeZone = nullptr;
    // The Linux radio devices (null: none on this system).
    RadioDeviceSession* radioDevices = nullptr;
    // This run took no port rights because it started on a radio device: a port card chosen
    // later is the simulated one until the next start, and is told so once.
    bool portsWithheld = false;
};

class Receiver : private RadioSound::Listener {
  public:
    // Nothing runs and the view is not called until start(). The program's entry makes the
    // receiver first and gives it its view (the window) once that exists.
    explicit Receiver(ReceiverDeps deps);
    Receiver(ReceiverDeps deps, ReceiverView& view);
    // Before start(), once. A view that goes before the receiver detaches itself first.
    void attachView(ReceiverView& view);
    void detachView() { view_ = nullptr; }
    const ReceiverDeps& deps() const { return deps_; }
    ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // The start-up sequence: settings, card, panels, then tuned or muted. A store error escapes
    // (SettingsError); the program shows it and ends.
    void start();
    // False until start() has returned: user actions arriving meanwhile (while the access
    // message is open) wait, and run from the event loop in order once it has.
    bool started() const { return started_; }

    // Called once at the end of each handler that changed what the players show (the mute, the
    // frequency, the volume, the stations, what the station sends), whoever ran it.
    using ChangeListener = std::function<void()>;
    void addChangeListener(ChangeListener listener);

    // User actions.
    void toggleMute();
    void mute();    // nothing when muted already
    void unmute();  // nothing when playing already
    // A used slot as the tray menu chooses it: tuned, marked and stored as the current station.
    // An unused slot or a number outside 1 to 20 does nothing.
    void chooseStation(int slot);
    // The used slot after (before) the current one, round the end; nothing when none is used.
    void nextStation();
    void previousStation();
    // The dial moved to the frequency's place: snapped to the dial's steps and tuned, also when
    // the dial stands there already.
    void tuneTo(uint32_t frequency);
    // The volume slider moved to `position` (clamped to 0 to 15).
    void setVolume(int position);
    void showWindow();
    // The exit path, once: the scan ends, the ticks stop, the card is muted when so chosen.
    void quit();
    // Recording into the music folder, in format or else the one chosen in the Sound panel; a
    // reason it cannot start is shown as a sound message.
    void startRecording(std::optional<SoundFileFormat> format = std::nullopt);
    void stopRecording();
    void toggleRecording();
    // The same for a command from another start: the reason is answered, not shown. Before
    // start-up has finished the command waits, and its answer is Queued.
    // format: this recording's own, instead of the one chosen in the Sound panel.
    ActionOutcome startRecordingAsked(std::optional<SoundFileFormat> format = std::nullopt);
    ActionOutcome stopRecordingAsked();
    bool recording() const { return sound_->recording(); }
    // The Sound panel's choice as stored (FLAC when none is, or one not known).
    SoundFileFormat recordFormat() const { return soundChoices_.recordFormat(); }
    // The sleep timer: muted when it runs out; 0 turns it off. Minutes outside 0 to a day are
    // refused with a sound message.
    void setSleep(int minutes);
    const SleepTimer& sleepTimer() const { return sleep_; }
    // Alarms, as set in the window or by another start: an empty slot or a full list is refused
    // with the reason. Before start-up has finished they wait (Queued).
    ActionOutcome addAlarm(const Alarm& alarm);
    ActionOutcome removeAlarm(int number);
    std::string alarmListing() const;
    // What a user's timer runs: play now as an alarm does (unmuted, from 0 up to the volume set
    // over fadeSeconds, the sleep timer off); record for minutes, then stop.
    ActionOutcome wake(int fadeSeconds);
    ActionOutcome recordFor(int minutes, std::optional<SoundFileFormat> format = std::nullopt);
    // The stations to a CSV file, and from one or a registry export: replacing them, or into
    // the free slots (fill). A bad file or a store error imports nothing and says why.
    ActionOutcome exportStations(const std::string& path);
    ActionOutcome importStations(const std::string& path, bool fill);
    const AlarmSchedule& alarms() const { return *alarms_; }
    // Timed recordings (core/timed_recording.h), set in the window or by another start, refused
    // with the reason as alarms are. One that comes due while another recording runs waits for
    // it to end, then records what is left of its time (not made when nothing is). Muted: the
    // card plays into the recording, the speaker off and the mute mark on; unmuting lets it be
    // heard, and muting during a timed recording turns the speaker off instead of ending it.
    // When it ends (or is stopped) the radio goes back to how it was: muted, or the station
    // it played.
    ActionOutcome addTimedRecording(const TimedRecording& recording);
    ActionOutcome removeTimedRecording(int number);
    std::string timedRecordingListing() const;
    const RecordingSchedule& timedRecordings() const { return *timedRecordings_; }
    bool timedRecordingRuns() const { return timedRun_.has_value(); }
    RadioSound& sound() { return *sound_; }
    // "Find all stations" on the radio device in use: one pass over the band in the background;
    // what it finds goes into the free preset slots in frequency order (every slot from 1 when
    // replace), and the window says what it found. The tray's item shows why it cannot begin;
    // a command from another start is answered why.
    void findStations(bool replace = false);
    ActionOutcome findStationsAsked(bool replace = false);
    bool findingStations() const { return search_.running(); }
    // How a radio device finds stations; each stored only when it changes.
    void setRegion(Region region);
    void setSensitivity(int percent);
    const FindingChoices& findingChoices() const { return finding_; }
    // The dial's scale: the fixed band of the ISA families, or the band the radio device in use
    // receives of the region chosen.
    const DialScale& dialScale() const { return dial_; }
    // What the radio device in use reports of its range and bands; none while none is open
    // (or the card is no radio device).
    std::optional<RadioDeviceInfo> radioDeviceInfo();

    // Control handlers.
    void dialMoved(int position);
    void volumeMoved(int position);
    void stereoClicked();
    void monoClicked();
    void editorSlotChanged(int slot);
    void saveClicked();
    void deleteClicked();
    // The choice left by the focus takes effect at once, before any apply.
    void cardChoiceLeft(int index);
    void portChoiceLeft(int index);
    // The port choice's device (the Linux radio device family) left with path chosen.
    void radioDeviceChoiceLeft(const std::string& path);
    // The properties panel opens: the devices present, listed afresh.
    void listRadioDevices();
    void applyProperties();
    void scanUpClicked();
    void scanDownClicked();
    // Every 700 ms: the scan steps on or stops.
    void scanTick();
    // Every 10 ms: the tray picture's animation and the Aztech stereo report.
    void trayTick();

    bool muted() const { return muted_; }
    // What the station sends over RDS (the Linux radio device family), without the padding;
    // empty when none.
    std::string rdsName() const;
    // The service name once stable: the one offered as a preset's name.
    std::string rdsStableName() const;
    // RadioText+: the song's artist and title; empty when none (or no radio device).
    std::pair<std::string, std::string> rdsSong() const;
    void stationsFound(const FindReport& report, bool replace);
    // The scan buttons on a radio device: a seek in the background, the dial moved to what it
    // found. False where the program's own scan runs instead (the ISA families).
    bool seekOnDevice(bool up);
    void deviceSeekDone(const FindReport& report);
    // The window's signal meter, read when due while shown.
    void showSignalMeter();
    std::string rdsText() const;
    // All of it a recording's tags take.
    StationSends stationSends() const;
    // Why the chosen radio device cannot be driven now (its one message); empty while it works
    // or when the card is no radio device.
    std::string radioDeviceError() const;
    RadioState& state() { return dispatch_.state(); }
    CardDispatch& dispatch() { return dispatch_; }
    const StationTable& stations() const { return stations_; }
    StationScan& scan() { return *scan_; }

  private:
    // Marks a handler from its start to its end: the players are told of a change once, when
    // the outermost one ends.
    class Handler {
      public:
        explicit Handler(Receiver& receiver) : receiver_(receiver) { ++receiver_.handlerDepth_; }
        ~Handler();
        Handler(const Handler&) = delete;
        Handler& operator=(const Handler&) = delete;

      private:
        Receiver& receiver_;
    };
    void playersSeeChange() { playersChanged_ = true; }
    ReceiverView& view() const { return *view_; }
    // Runs now, or once the start-up is through; false when it waits.
    bool whenStarted(std::function<void()> action);
    void showPlaying();
    void showMutedMark();
    void showCurrentStation();
    void rebuildStationItems();
    void markCurrentStation(int slot);
    // The tray hint for the station's name, then what the radio device and the sleep timer add.
    void showHint(const std::string& stationName);
    void refreshHint();
    bool deviceChosen();
    // The device family is chosen and nothing is received from it: none found, or the one
    // chosen fails; what to say about it (empty when it works).
    std::string missingDeviceText();
    // A scan on a missing device ends at once, with its message; true when it did.
    bool scanRefused();
    // Drives path (the family's first usable device when empty; none when there is none, with
    // nothing made up); a device that fails says so in a box.
    void useRadioDevice(std::string path);
    void showTunedStation();
    // The dial on the scale of the card and region now; on a new one, the frequency moves
    // into it (and is tuned) only where it must.
    void updateDialScale();
    // The tray items' frequency prefixes, in the dial's steps.
    void setNamePrefixes();
    void tuneStation(int slot);
    void chooseNeighbour(int direction);
    // Runs a settings group; a store error is shown and ends only the calling handler.
    bool settingsGroup(const std::function<void(SettingsKey&)>& group);
    // The route from the stored choices and the card in use.
    void updateSoundRoute();
    void soundProblem(const std::string& message) override;
    void recordingChanged(bool recording) override;
    // The recording's line in the tray hint and the window, when it changed.
    void showRecordingLine();
    // Throws SoundError with the reason a recording cannot start.
    // Why a recording cannot start when Automatic is the source and found none.
    std::optional<std::string> automaticFindsNothing() const;
    void beginRecording(std::optional<SoundFileFormat> format = std::nullopt);
    // Every tick: alarms that came due play or are told as missed, and the fade steps on.
    void alarmTick();
    void playAlarm(const Alarm& alarm);
    // Every tick: timed recordings that came due start, wait or are told as missed; one that
    // ended puts the radio back.
    void timedRecordingTick();
    void startTimedRecording(const RecordingSchedule::Event& event);
    void endTimedRecording();
    // The card plays on into the recording; the speaker is off and the mark shows muted.
    void silenceSpeaker();
    UnixTime wallNow() const;
    void showRefusal(const ActionOutcome& outcome);
    int64_t steadyMilliseconds() const;

    ReceiverDeps deps_;
    ReceiverView* view_ = nullptr;
    CardDispatch& dispatch_;
    StationTable stations_;
    std::unique_ptr<StationScan> scan_;
    // The mute mark's record: the toggle goes by it.
    bool muted_ = false;
    bool started_ = false;
    bool exited_ = false;
    std::vector<std::function<void()>> waiting_;
    std::unique_ptr<RadioSound> sound_;
    std::unique_ptr<RecordingControl> recordings_;
    SleepTimer sleep_;
    RecordingSign recordingSign_;
    std::string recordingLineShown_;
    SoundChoices soundChoices_;
    std::unique_ptr<AlarmSchedule> alarms_;
    AlarmFade fade_;
    int fadePosition_ = 0;        // what the fade set last: another position is the user's
    std::string alarmHint_;       // "Alarm 07:00 missed", on a line of the tray hint
    std::string recordingTimed_;  // the file of a recording that ends at recordUntilMs_
    int64_t recordUntilMs_ = 0;
    std::unique_ptr<RecordingSchedule> timedRecordings_;
    // The timed recording running, and how the radio was before it.
    struct TimedRun {
        int number = 0;
        TimedRecording recording;
        std::string path;
        bool wasMuted = false;
        int slot = 0;
        uint32_t frequency = 0;
    };
    std::optional<TimedRun> timedRun_;
    // Due while another recording ran: they start once it ends, if their time is not over.
    std::vector<RecordingSchedule::Event> timedWaiting_;
    bool portsWithheldShown_ = false;
    // The station the tray hint names, and what the hint last showed.
    std::string hintStation_;
    TrayHint hint_;
    DeviceWatch deviceWatch_;
    std::string noDeviceText_;    // why no device is driven, as last listed
    std::string automaticShown_;  // what the Sound panel says Automatic finds
    std::vector<ChangeListener> changeListeners_;
    int handlerDepth_ = 0;
    bool playersChanged_ = false;
    // What the players last saw of the station's RDS, so only a new text is a change.
    std::vector<std::string> rdsTold_;
    SignalMeter signalMeter_;
    FindingChoices finding_;
    DialScale dial_;
    bool signalShown_ = false;  // the meter shows a device's reading
    // Last: its thread is awaited before anything it reaches goes.
    StationSearch search_;
};

}  // namespace kelvari
