#include "core/receiver/receiver.h"

#include <algorithm>
#include <stdexcept>

#include "core/settings.h"
#include "core/tray_animation.h"
#include "core/tuning.h"
#include "platform/sound/sound_source.h"

namespace kelvari {

namespace {
constexpr const char* kEmptySlotName = "<none>";
}  // namespace

Receiver::Receiver(ReceiverDeps deps, ReceiverView& view)
    : deps_(std::move(deps)),
      view_(view),
      dispatch_(deps_.dispatch),
      sleep_(deps_.sleepClock ? deps_.sleepClock
                              : SleepTimer::Clock(std::chrono::steady_clock::now)) {
    scan_ = std::make_unique<StationScan>(
        dispatch_, view_, deps_.scanTiming ? *deps_.scanTiming : realScanTiming(),
        deps_.scanThreadStarter ? *deps_.scanThreadStarter : realScanThreadStarter());
    // Without a way back to this thread the sound threads could not report: no sound then.
    sound_ = std::make_unique<RadioSound>(
        deps_.postFromAnyThread ? deps_.soundSystem : nullptr, deps_.postFromAnyThread,
        static_cast<RadioSound::Listener&>(*this), deps_.recordingFile);
    alarms_ = std::make_unique<AlarmSchedule>(
        deps_.wallClock ? deps_.wallClock
                        : AlarmSchedule::WallClock([] { return UnixTime(std::time(nullptr)); }),
        deps_.timeZone ? *deps_.timeZone : systemTimeZone());
}

Receiver::~Receiver() = default;

void Receiver::start() {
    RadioState& s = state();

    // Hidden until the tray menu shows the window.
    view_.hideWindow();

    // Port access, then the system line.
    if (deps_.checkPortAccess) deps_.checkPortAccess();
    view_.showSystemLine(deps_.systemLine);

    // One settings group: the nine values, then the station table.
    std::optional<uint16_t> refusedPort;
    std::string storedDevice;
    {
        auto key = deps_.store.openKey();
        const TopLevelValues v = readTopLevelValues(*key);
        dispatch_.setCard(v.Card);
        if (v.Card == LinuxRadioDevice) storedDevice = readRadioDevice(*key).value_or("");
        s.Frequency = v.Frequency;
        s.CurrentStation = v.CurrentStation;
        s.TuneOnStartup = v.TuneOnStartup;
        s.FreqInNames = v.FreqInNames;
        s.AnimTray = v.AnimTray;
        s.MuteOnExit = v.MuteOnExit;
        dispatch_.setPort(v.Port);
        refusedPort = v.refusedPort;
        s.VolumePosition = v.VolumePosition;

        // Not created when missing: files from before them keep the automatic choice.
        if (key->ValueExists(kAudioSource)) storedAudioSource_ = key->ReadString(kAudioSource);
        if (key->ValueExists(kAudioOutput)) storedAudioOutput_ = key->ReadString(kAudioOutput);
        if (key->ValueExists(kRecordFormat)) storedRecordFormat_ = key->ReadString(kRecordFormat);

        stations_.load(*key);
        stations_.setFrequencyPrefixes(s.FreqInNames);
        rebuildStationItems();
        // Only those present: older files have none.
        alarms_->load(AlarmSchedule::read(*key));
        key->commit();
    }
    updateSoundRoute();
    // Told once the group is written, like the access message.
    if (refusedPort && deps_.accessMessage)
        deps_.accessMessage("Access error", refusedStoredPortText(*refusedPort));

    // The slider clamps to 0 to 15; a change runs volumeMoved.
    view_.setVolumePosition(s.VolumePosition);

    // The card's level for the position as read, also when the slider did not move.
    if (const auto level = volumeLevelFor(s.Card.load(), s.VolumePosition))
        s.CardVolume.store(*level);

    // The properties panel; a port outside the table leaves the port choice as it is.
    PropertiesShown shown = view_.propertiesShown();
    if (const int index = portTableIndex(s.Port.load()); index >= 0) shown.portChoice = index;
    shown.cardChoice = s.Card.load();
    shown.onExitChoice = s.MuteOnExit;
    shown.tuneOnStartup = s.TuneOnStartup != 0;
    shown.frequencyInNames = s.FreqInNames != 0;
    shown.animateTray = s.AnimTray != 0;
    shown.audioSource = storedAudioSource_.value_or(kAutomaticSource);
    if (shown.audioSource.empty()) shown.audioSource = kAutomaticSource;
    shown.audioOutput = storedAudioOutput_.value_or(kDefaultOutput);
    if (shown.audioOutput.empty()) shown.audioOutput = kDefaultOutput;
    shown.recordFormat = recordFormat();
    if (deviceChosen()) {
        listRadioDevices();
        useRadioDevice(storedDevice);
        shown.radioDevice = deps_.radioDevices->path();
    }
    view_.showProperties(shown);

    // The editor on the current station, the dial placed for Frequency.
    showCurrentStation();

    // Tuned or muted as chosen.
    if (s.TuneOnStartup == 1) {
        dispatch_.Tune(s.Frequency);
        showPlaying();
    } else {
        dispatch_.Mute();
        showMutedMark();
    }

    // A value hand-edited into no alarm stays in the file as it is.
    for (const auto& [number, why] : alarms_->unreadable())
        view_.showError("Alarm " + std::to_string(number) + " in the settings cannot be read (" +
                        why + "). It does not play; it stays as it is until removed.");

    started_ = true;
    // What arrived while a start-up message was open runs once start() has returned.
    if (!waiting_.empty())
        view_.runLater([this] {
            auto waiting = std::move(waiting_);
            for (auto& action : waiting) {
                if (exited_) break;  // nothing runs after the exit path
                action();
            }
        });
}

bool Receiver::whenStarted(std::function<void()> action) {
    if (started_) return true;
    waiting_.push_back(std::move(action));
    return false;
}

void Receiver::showPlaying() {
    muted_ = false;
    view_.showMuted(false);
    sound_->setPlaying(true);
}

void Receiver::showMutedMark() {
    muted_ = true;
    view_.showMuted(true);
    // Forwarding stops with the card's sound, and so does a recording.
    sound_->setPlaying(false);
}

void Receiver::showCurrentStation() {
    RadioState& s = state();
    const StationSlot& slot = stations_.slot(s.CurrentStation);

    s.StereoWanted = slot.Stereo ? 1 : 0;
    view_.showStereo(slot.Stereo);
    showHint(slot.Name);
    view_.setDialPosition(dialPositionFor(s.Frequency));
    view_.setEditorSlot(s.CurrentStation);
    view_.setNameBoxText(slot.Name);
    markCurrentStation(s.CurrentStation);
}

void Receiver::rebuildStationItems() {
    for (int i = 1; i <= StationTable::kSlots; ++i)
        view_.showStationItem(i, stations_.caption(i), stations_.slot(i).Used);
}

void Receiver::markCurrentStation(int slot) {
    view_.markStationItem(StationTable::isSlot(slot) ? slot : 0);
}

// ---- User actions ----

void Receiver::toggleMute() {
    if (!whenStarted([this] { toggleMute(); })) return;
    if (muted_) {
        dispatch_.Unmute();
        showPlaying();
    } else {
        dispatch_.Mute();
        showMutedMark();
    }
}

void Receiver::mute() {
    if (!whenStarted([this] { mute(); })) return;
    if (!muted_) toggleMute();
}

void Receiver::unmute() {
    if (!whenStarted([this] { unmute(); })) return;
    if (muted_) toggleMute();
}

void Receiver::chooseStation(int slot) {
    if (!whenStarted([this, slot] { chooseStation(slot); })) return;
    if (!stations_.slot(slot).Used) return;
    tuneStation(slot);
}

void Receiver::tuneStation(int slotNumber) {
    RadioState& s = state();
    s.CurrentStation = slotNumber;
    markCurrentStation(slotNumber);
    const StationSlot& slot = stations_.slot(slotNumber);
    s.Frequency = slot.Frequency;
    s.StereoWanted = slot.Stereo ? 1 : 0;
    dispatch_.Tune(s.Frequency);
    showPlaying();
    showHint(slot.Name);
    showTunedStation();
}

void Receiver::showTunedStation() {
    RadioState& s = state();
    view_.setDialPosition(dialPositionFor(s.Frequency));
    view_.setEditorSlot(s.CurrentStation);
    const StationSlot& slot = stations_.slot(s.CurrentStation);
    view_.setNameBoxText(slot.Name);
    view_.showStereo(slot.Stereo);
    // Frequency as it stands now: what the card was last tuned to.
    settingsGroup([&](SettingsKey& key) {
        key.WriteInteger(kLastFrequency, int32_t(s.Frequency));
        key.WriteInteger(kLastStantion, s.CurrentStation);
    });
}

void Receiver::nextStation() {
    if (!whenStarted([this] { nextStation(); })) return;
    chooseNeighbour(+1);
}

void Receiver::previousStation() {
    if (!whenStarted([this] { previousStation(); })) return;
    chooseNeighbour(-1);
}

void Receiver::chooseNeighbour(int direction) {
    const int from = state().CurrentStation;
    for (int step = 1; step <= StationTable::kSlots; ++step) {
        const int slot =
            ((from - 1 + direction * step) % StationTable::kSlots + StationTable::kSlots) %
                StationTable::kSlots +
            1;
        if (stations_.slot(slot).Used) {
            tuneStation(slot);
            return;
        }
    }
}

void Receiver::tuneTo(uint32_t frequency) {
    if (!whenStarted([this, frequency] { tuneTo(frequency); })) return;
    const int position = dialPositionFor(frequency);
    // A dial already there reports no change: run its handler as a move would.
    if (view_.dialPosition() == position)
        dialMoved(position);
    else
        view_.setDialPosition(position);
}

void Receiver::setVolume(int position) {
    if (!whenStarted([this, position] { setVolume(position); })) return;
    view_.setVolumePosition(position);
}

void Receiver::showWindow() {
    if (!whenStarted([this] { showWindow(); })) return;
    view_.showWindow();
}

void Receiver::quit() {
    if (!whenStarted([this] { quit(); })) return;
    if (exited_) return;
    exited_ = true;
    // The scan first, then the ticks, then the on-exit mute, so no probe or stereo read
    // follows it.
    scan_->stop();
    view_.stopTicks();
    if (state().MuteOnExit == 0) dispatch_.Mute();
    // A recording is closed whole before the program ends.
    sound_->setPlaying(false);
    sound_->finishRecordings();
    view_.finishExit();
}

void Receiver::startRecording(std::optional<SoundFileFormat> format) {
    if (!whenStarted([this, format] { startRecording(format); })) return;
    try {
        beginRecording(format);
    } catch (const SoundError& e) {
        view_.showSoundMessage(e.what());
    }
}

ActionOutcome Receiver::startRecordingAsked(std::optional<SoundFileFormat> format) {
    // Before start-up has finished it waits, and says why not as the tray's item would.
    if (!started_) {
        startRecording(format);
        return {ActionOutcome::State::Queued, ""};
    }
    try {
        beginRecording(format);
    } catch (const SoundError& e) {
        return {ActionOutcome::State::Refused, e.what()};
    }
    return {ActionOutcome::State::Done, "recording into " + sound_->recordingPath()};
}

SoundFileFormat Receiver::recordFormat() const {
    return soundFileFormatNamed(storedRecordFormat_.value_or("")).value_or(SoundFileFormat::Flac);
}

void Receiver::beginRecording(std::optional<SoundFileFormat> format) {
    if (exited_) throw SoundError("Kelvari is ending.");
    if (sound_->recording()) return;
    const RadioState& s = state();
    const StationSlot& slot = stations_.slot(s.CurrentStation);
    // The station's name only when the dial stands on it.
    const std::string name = slot.Used && slot.Frequency == s.Frequency ? slot.Name : "";
    std::tm now{};
    if (deps_.localTime) {
        now = deps_.localTime();
    } else {
        const std::time_t t = std::time(nullptr);
#ifdef _WIN32
        localtime_s(&now, &t);
#else
        localtime_r(&t, &now);
#endif
    }
    sound_->startRecording(deps_.musicFolder ? deps_.musicFolder() : userMusicFolder(), name,
                           s.Frequency, now, format.value_or(recordFormat()));
}

void Receiver::stopRecording() {
    if (!whenStarted([this] { stopRecording(); })) return;
    // A problem finishing the file comes later, through soundProblem.
    const auto stopped = sound_->stopRecording();
    if (stopped && stopped->result && !stopped->result->message.empty())
        view_.showSoundMessage(stopped->result->message);
}

ActionOutcome Receiver::stopRecordingAsked() {
    if (!whenStarted([this] { stopRecording(); })) return {ActionOutcome::State::Queued, ""};
    const auto stopped = sound_->stopRecording();
    if (!stopped) return {ActionOutcome::State::Done, "nothing was being recorded"};
    // It had ended by itself: why.
    if (stopped->result && !stopped->result->message.empty())
        return {ActionOutcome::State::Refused, stopped->result->message};
    // The disk may take seconds: the window shows a problem with the file once it is known.
    return {ActionOutcome::State::Done, "the recording is being finished into " + stopped->path};
}

void Receiver::toggleRecording() {
    if (!whenStarted([this] { toggleRecording(); })) return;
    if (sound_->recording())
        stopRecording();
    else
        startRecording();
}

void Receiver::setSleep(int minutes) {
    if (!whenStarted([this, minutes] { setSleep(minutes); })) return;
    try {
        sleep_.set(minutes);
    } catch (const std::invalid_argument& e) {
        view_.showSoundMessage(e.what());
        return;
    }
    view_.showSleep(sleep_.minutes());
    refreshHint();
}

void Receiver::soundProblem(const std::string& message) { view_.showSoundMessage(message); }

void Receiver::recordingChanged(bool recording) { view_.showRecording(recording); }

void Receiver::updateSoundRoute() {
    std::function<std::optional<std::string>()> ownSource;
    if (deviceChosen() && !deps_.radioDevices->path().empty()) {
        ownSource = [this, node = deps_.radioDevices->path()] {
            return deps_.radioDeviceSoundSource ? deps_.radioDeviceSoundSource(node)
                                                : soundSourceForRadio("/sys", node);
        };
    }
    sound_->setRoute(resolveSoundRoute(storedAudioSource_, storedAudioOutput_, ownSource));
}

// ---- Control handlers ----

void Receiver::dialMoved(int position) {
    RadioState& s = state();
    const int snapped = snapDialPosition(position);
    // Moving to the snapped position runs this handler once more, nested, before going on.
    view_.setDialPosition(snapped);
    const int percent = dialPercent(snapped);
    s.Frequency = frequencyForDialPosition(snapped);
    dispatch_.Tune(s.Frequency);
    showPlaying();
    view_.showDialReadout(percent, snapped + kDialBaseKhz);
    if (deviceChosen()) refreshHint();
}

void Receiver::volumeMoved(int position) {
    RadioState& s = state();
    s.VolumePosition = position;
    view_.showVolumePercent(volumePercent(position));
    if (const auto level = volumeLevelFor(s.Card.load(), position)) dispatch_.SetVolume(*level);
}

void Receiver::stereoClicked() {
    state().StereoWanted = 1;
    dispatch_.Tune(state().Frequency);
    showPlaying();
}

void Receiver::monoClicked() {
    state().StereoWanted = 0;
    dispatch_.Tune(state().Frequency);
    showPlaying();
}

void Receiver::editorSlotChanged(int slotNumber) {
    RadioState& s = state();
    const StationSlot& slot = stations_.slot(slotNumber);
    if (slot.Used) {
        s.Frequency = slot.Frequency;
        view_.setNameBoxText(slot.Name);
        s.StereoWanted = slot.Stereo ? 1 : 0;
        view_.showStereo(slot.Stereo);
        dispatch_.Tune(s.Frequency);
        showPlaying();
    } else {
        s.StereoWanted = 0;
        view_.showStereo(false);
        view_.setNameBoxText(kEmptySlotName);
    }
    view_.setDialPosition(dialPositionFor(s.Frequency));
}

void Receiver::saveClicked() {
    const RadioState& s = state();
    const int slot = view_.editorSlot();
    // The in-memory change stays even when the write fails.
    // An empty name box stores the station's RDS name it offered.
    std::string name = view_.nameBoxText();
    if (name.empty()) name = rdsName();
    stations_.store(slot, name, s.Frequency, s.StereoWanted != 0);
    if (!settingsGroup([&](SettingsKey& key) { stations_.writeSlot(key, slot); })) return;
    stations_.setFrequencyPrefixes(s.FreqInNames);
    rebuildStationItems();
}

void Receiver::deleteClicked() {
    const int slot = view_.editorSlot();
    stations_.markDeleted(slot);
    if (!settingsGroup([&](SettingsKey& key) { StationTable::deleteSlotValues(key, slot); }))
        return;
    rebuildStationItems();
    editorSlotChanged(view_.editorSlot());
}

void Receiver::cardChoiceLeft(int index) {
    if (deps_.portsWithheld && index != LinuxRadioDevice && !portsWithheldShown_ &&
        deps_.accessMessage) {
        portsWithheldShown_ = true;
        deps_.accessMessage(
            "Access error",
            "Kelvari started on a Linux radio device and holds no rights to the card's I/O "
            "ports.\nThe card chosen is the simulated one until Kelvari is started again.\n");
    }
    dispatch_.setCard(index);
    RadioDeviceSession* devices = deps_.radioDevices;
    if (devices) {
        if (index != LinuxRadioDevice) {
            devices->release();
            refreshHint();
        } else if (devices->path().empty()) {
            useRadioDevice(view_.propertiesShown().radioDevice);
        }
    }
    // From a radio device's own sound card to a cable, or back.
    updateSoundRoute();
}

void Receiver::radioDeviceChoiceLeft(const std::string& path) {
    if (!deviceChosen() || path.empty() || path == deps_.radioDevices->path()) return;
    useRadioDevice(path);
}

void Receiver::listRadioDevices() {
    if (deps_.radioDevices) view_.showRadioDevices(deps_.radioDevices->devices());
}

bool Receiver::deviceChosen() {
    return deps_.radioDevices && state().Card.load() == LinuxRadioDevice;
}

void Receiver::useRadioDevice(std::string path) {
    RadioDeviceSession& devices = *deps_.radioDevices;
    if (path.empty()) {
        const auto present = devices.devices();
        path = present.empty() ? "/dev/radio0" : present.front().path;
    }
    const bool opened = devices.use(path);
    RadioState& s = state();
    // A device newly chosen plays what the dial shows.
    if (opened && started_) {
        dispatch_.SetVolume(uint8_t(std::clamp(s.VolumePosition, 0, kVolumePositions)));
        dispatch_.Tune(s.Frequency);
        if (muted_) dispatch_.Mute();
    }
    deviceErrorSeen_ = devices.errorGeneration();
    if (!opened) view_.showError(devices.error());
    refreshHint();
    // Its own sound card, when the choice is automatic.
    updateSoundRoute();
}

std::string Receiver::rdsName() const {
    if (!deps_.radioDevices || dispatch_.state().Card.load() != LinuxRadioDevice) return {};
    return trimmedServiceName(deps_.radioDevices->serviceName());
}

std::string Receiver::rdsText() const {
    if (!deps_.radioDevices || dispatch_.state().Card.load() != LinuxRadioDevice) return {};
    return trimmedServiceName(deps_.radioDevices->radioText());
}

void Receiver::showHint(const std::string& stationName) {
    hintStation_ = stationName;
    refreshHint();
}

void Receiver::refreshHint() {
    std::string hint = hintStation_;
    std::string suggestion;
    if (deviceChosen()) {
        // The service name belongs to what is heard: off the station chosen, its frequency.
        if (!playerStatusOf(state(), stations_, false).station)
            hint = frequencyTitle(state().Frequency);
        const std::string error = deps_.radioDevices->error();
        suggestion = rdsName();
        const std::string extra = !error.empty() ? error : suggestion;
        if (!extra.empty()) hint = hint.empty() ? extra : hint + " - " + extra;
    }
    // The sleep timer's time left and what an alarm had to say, on lines of their own.
    sleepHintShown_ = sleep_.hint();
    for (const std::string* line : {&sleepHintShown_, &alarmHint_})
        if (!line->empty()) hint = hint.empty() ? *line : hint + "\n" + *line;
    if (hint != hintShown_ || hint == hintStation_) {
        hintShown_ = hint;
        view_.showTrayHint(hint);
    }
    view_.showNameSuggestion(suggestion);
    std::pair<std::string, std::string> rds{suggestion, deviceChosen() ? rdsText() : ""};
    if (rds != rdsShown_) {
        rdsShown_ = std::move(rds);
        view_.showRds(rdsShown_.first, rdsShown_.second);
    }
}

void Receiver::portChoiceLeft(int index) {
    if (index >= 0) dispatch_.setPort(PortTable[index]);
}

void Receiver::applyProperties() {
    RadioState& s = state();
    const PropertiesShown shown = view_.propertiesShown();
    s.TuneOnStartup = shown.tuneOnStartup ? 1 : 0;
    s.FreqInNames = shown.frequencyInNames ? 1 : 0;
    s.AnimTray = shown.animateTray ? 1 : 0;
    cardChoiceLeft(shown.cardChoice);
    radioDeviceChoiceLeft(shown.radioDevice);
    s.MuteOnExit = shown.onExitChoice;
    portChoiceLeft(shown.portChoice);
    // The sound choices are stored only once they exist or differ from the automatic ones, so
    // files from before them keep the automatic choice.
    struct SoundChoice {
        std::optional<std::string>& stored;
        const char* name;
        std::string value;
        bool toStore() const { return stored || value != automatic; }
        std::string automatic;
    };
    const SoundChoice soundChoices[] = {
        {storedAudioSource_, kAudioSource, shown.audioSource, kAutomaticSource},
        {storedAudioOutput_, kAudioOutput, shown.audioOutput, kDefaultOutput},
        {storedRecordFormat_, kRecordFormat, soundFileExtension(shown.recordFormat),
         soundFileExtension(SoundFileFormat::Flac)},
    };

    // On a store error the values above stay in effect and the window stays shown.
    if (!settingsGroup([&](SettingsKey& key) {
            key.WriteInteger(kFMSystem, s.Card.load());
            key.WriteInteger(kTuneOnStartup, s.TuneOnStartup);
            key.WriteInteger(kRadioVolume, s.VolumePosition);
            key.WriteInteger(kFreqInNames, s.FreqInNames);
            key.WriteInteger(kAnimTray, s.AnimTray);
            key.WriteInteger(kMuteOnExit, s.MuteOnExit);
            // The port as an unsigned 16-bit number.
            key.WriteInteger(kFMRadioPort, int32_t(uint32_t(s.Port.load())));
            for (const SoundChoice& c : soundChoices)
                if (c.toStore()) key.WriteString(c.name, c.value);
            if (deviceChosen()) key.WriteString(kRadioDevice, deps_.radioDevices->path());
        }))
        return;
    for (const SoundChoice& c : soundChoices)
        if (c.toStore()) c.stored = c.value;
    updateSoundRoute();

    stations_.setFrequencyPrefixes(s.FreqInNames);
    rebuildStationItems();
    // The editor's slot becomes the current station only when it holds one.
    const int slot = view_.editorSlot();
    if (stations_.slot(slot).Used) {
        s.CurrentStation = slot;
        markCurrentStation(slot);
    } else {
        markCurrentStation(0);
    }
    view_.hideWindow();
}

void Receiver::scanUpClicked() { scan_->scanUp(); }
void Receiver::scanDownClicked() { scan_->scanDown(); }
void Receiver::scanTick() { scan_->tick(); }

void Receiver::trayTick() {
    alarmTick();
    if (sleep_.active()) {
        if (sleep_.expired()) {
            view_.showSleep(0);
            mute();
        }
        // The hint counts down, a new text once a second at most.
        if (sleep_.hint() != sleepHintShown_) refreshHint();
    }
    if (deviceChosen()) {
        RadioDeviceSession& devices = *deps_.radioDevices;
        RadioState& s = state();
        if (s.Frequency != frequencySeen_) {
            frequencySeen_ = s.Frequency;
            devices.stationChanged();
        }
        // A device that has gone is tried again every few seconds (the device keeps the pace),
        // also while muted; it comes back tuned as it was.
        if (!devices.error().empty()) dispatch_.StereoPresent();
        if (devices.errorGeneration() != deviceErrorSeen_ || devices.rdsGeneration() != rdsSeen_) {
            const bool cameBack =
                devices.errorGeneration() != deviceErrorSeen_ && devices.error().empty();
            deviceErrorSeen_ = devices.errorGeneration();
            rdsSeen_ = devices.rdsGeneration();
            refreshHint();
            // Back again: its sound card with it, found anew.
            if (cameBack) {
                updateSoundRoute();
                sound_->resumeForwarding();
            }
        }
    }
    // Only an Aztech card is asked, and only while playing: the tick asks nothing when muted.
    const std::optional<int> picture =
        TrayAnimationTick(state(), muted_, [this] { return dispatch_.StereoPresent(); });
    // The view hands a picture to the desktop only when it differs from the one shown.
    if (picture) view_.showTrayPicture(*picture);
}

// ---- Alarms ----

ActionOutcome Receiver::addAlarm(const Alarm& alarm) {
    // Queued: a refusal is shown once start-up has finished, as the window's would be.
    if (!whenStarted([this, alarm] { showRefusal(addAlarm(alarm)); }))
        return {ActionOutcome::State::Queued, ""};
    if (alarm.slot && !stations_.slot(alarm.slot).Used)
        return {ActionOutcome::State::Refused,
                "no station is stored in slot " + std::to_string(alarm.slot)};
    int number = 0;
    try {
        number = alarms_->add(alarm);
    } catch (const std::invalid_argument& e) {
        return {ActionOutcome::State::Refused, e.what()};
    }
    if (!settingsGroup([&](SettingsKey& key) { alarms_->write(key, number); })) {
        alarms_->remove(number);
        return {ActionOutcome::State::Refused, "the settings could not be written"};
    }
    return {ActionOutcome::State::Done,
            "alarm " + std::to_string(number) + ": " + describeAlarm(alarms_->alarms().at(number))};
}

ActionOutcome Receiver::removeAlarm(int number) {
    if (!whenStarted([this, number] { showRefusal(removeAlarm(number)); }))
        return {ActionOutcome::State::Queued, ""};
    const auto kept = alarms_->alarms();
    const auto keptUnreadable = alarms_->unreadable();
    if (!alarms_->remove(number))
        return {ActionOutcome::State::Refused, "there is no alarm " + std::to_string(number)};
    if (!settingsGroup([&](SettingsKey& key) { alarms_->write(key, number); })) {
        // Still stored, so still set.
        AlarmSchedule::Stored back{kept, keptUnreadable};
        alarms_->load(std::move(back));
        return {ActionOutcome::State::Refused, "the settings could not be written"};
    }
    return {ActionOutcome::State::Done, "alarm " + std::to_string(number) + " removed"};
}

void Receiver::showRefusal(const ActionOutcome& outcome) {
    if (outcome.state == ActionOutcome::State::Refused) view_.showError(outcome.message);
}

std::string Receiver::alarmListing() const {
    if (!started_) return "Kelvari is still starting";
    return alarms_->listing();
}

void Receiver::alarmTick() {
    if (!started_ || exited_) return;
    for (const AlarmSchedule::Event& event : alarms_->check()) {
        if (event.gone) settingsGroup([&](SettingsKey& key) { alarms_->write(key, event.number); });
        if (event.kind == AlarmSchedule::Event::Kind::Play) {
            playAlarm(event);
        } else {
            alarmHint_ = alarms_->missedHint(event);
            refreshHint();
        }
    }
    if (!fade_.active()) return;
    RadioState& s = state();
    // Moved by hand or muted: the user's choice from here on.
    if (s.VolumePosition != fadePosition_ || muted_) {
        fade_.stop();
        return;
    }
    const int position = fade_.positionAt(steadyMilliseconds());
    if (position != fadePosition_) {
        fadePosition_ = position;
        view_.setVolumePosition(position);
    }
}

void Receiver::playAlarm(const AlarmSchedule::Event& event) {
    const Alarm& alarm = event.alarm;
    RadioState& s = state();
    // The sleep timer never cuts an alarm: it is turned off.
    if (sleep_.active()) {
        sleep_.set(0);
        view_.showSleep(0);
    }
    const int target = alarm.volume.value_or(std::max(s.VolumePosition, 1));
    // Silent before anything sounds: the fade starts from 0.
    fadePosition_ = 0;
    view_.setVolumePosition(0);
    alarmHint_.clear();
    if (alarm.slot && stations_.slot(alarm.slot).Used) {
        tuneStation(alarm.slot);
    } else if (alarm.frequency) {
        tuneTo(alarm.frequency);
    } else {
        if (alarm.slot)
            alarmHint_ = "Alarm: slot " + std::to_string(alarm.slot) + " is empty, " +
                         frequencyTitle(s.Frequency) + " plays";
        dispatch_.Unmute();
        showPlaying();
    }
    if (muted_) {
        dispatch_.Unmute();
        showPlaying();
    }
    fade_.start(target, alarm.fadeSeconds, steadyMilliseconds());
    const int position = fade_.positionAt(steadyMilliseconds());
    if (position != fadePosition_) {
        fadePosition_ = position;
        view_.setVolumePosition(position);
    }
    refreshHint();
}

int64_t Receiver::steadyMilliseconds() const {
    const auto now = deps_.sleepClock ? deps_.sleepClock() : std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
}

bool Receiver::settingsGroup(const std::function<void(SettingsKey&)>& group) {
    try {
        auto key = deps_.store.openKey();
        group(*key);
        key->commit();
        return true;
    } catch (const SettingsError& e) {
        view_.showError(e.what());
        return false;
    }
}

}  // namespace kelvari
