#include "core/receiver/receiver.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "core/settings.h"
#include "core/tray_animation.h"
#include "core/tuning.h"
#include "platform/sound/sound_source.h"
#include "stations/preset_file.h"
#include "stations/preset_fill.h"

namespace kelvari {

namespace {
constexpr const char* kEmptySlotName = "<none>";
}  // namespace

Receiver::Receiver(ReceiverDeps deps)
    : deps_(std::move(deps)),
      dispatch_(deps_.dispatch),
      sleep_(deps_.sleepClock ? deps_.sleepClock
                              : SleepTimer::Clock(std::chrono::steady_clock::now)),
      recordingSign_(deps_.sleepClock ? deps_.sleepClock
                                      : SleepTimer::Clock(std::chrono::steady_clock::now)),
      search_(deps_.postFromAnyThread) {
    // Without a way back to this thread the sound threads could not report: no sound then.
    sound_ = std::make_unique<RadioSound>(
        deps_.postFromAnyThread ? deps_.soundSystem : nullptr, deps_.postFromAnyThread,
        static_cast<RadioSound::Listener&>(*this), deps_.recordingFile);
    recordings_ = std::make_unique<RecordingControl>(*sound_, deps_.musicFolder, deps_.localTime);
    alarms_ = std::make_unique<AlarmSchedule>(
        deps_.wallClock ? deps_.wallClock : AlarmSchedule::WallClock([] {
            // Asked every tray tick: the system clock, never time(), which on Windows reads
            // the time zone on every call.
            return UnixTime(std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count());
        }),
        deps_.timeZone ? *deps_.timeZone : systemTimeZone());
    timedRecordings_ = std::make_unique<RecordingSchedule>(
        [this] { return wallNow(); }, deps_.timeZone ? *deps_.timeZone : systemTimeZone());
}

Receiver::Receiver(ReceiverDeps deps, ReceiverView& view) : Receiver(std::move(deps)) {
    attachView(view);
}

Receiver::~Receiver() = default;

void Receiver::attachView(ReceiverView& view) {
    if (view_) throw std::logic_error("the receiver has its view already");
    view_ = &view;
    scan_ = std::make_unique<StationScan>(
        dispatch_, view, deps_.scanTiming ? *deps_.scanTiming : realScanTiming(),
        deps_.scanThreadStarter ? *deps_.scanThreadStarter : realScanThreadStarter());
}

void Receiver::addChangeListener(ChangeListener listener) {
    changeListeners_.push_back(std::move(listener));
}

Receiver::Handler::~Handler() {
    if (--receiver_.handlerDepth_ > 0 || !receiver_.playersChanged_) return;
    receiver_.playersChanged_ = false;
    for (const ChangeListener& listener : receiver_.changeListeners_) listener();
}

void Receiver::start() {
    if (!view_) throw std::logic_error("the receiver starts only once it has a view");
    Handler handler(*this);
    RadioState& s = state();

    // Hidden until the tray menu shows the window.
    view().hideWindow();

    // Port access, then the system line.
    if (deps_.checkPortAccess) deps_.checkPortAccess();
    view().showSystemLine(deps_.systemLine);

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

        soundChoices_.read(*key);
        finding_.read(*key);

        stations_.load(*key);
        setNamePrefixes();
        rebuildStationItems();
        // Only those present: older files have none.
        alarms_->load(AlarmSchedule::read(*key));
        timedRecordings_->load(RecordingSchedule::read(*key));
        key->commit();
    }
    updateSoundRoute();
    dispatch_.setStationSensitivity(finding_.sensitivity());
    if (deps_.radioDevices) deps_.radioDevices->setRegion(finding_.region());
    // Told once the group is written, like the access message.
    if (refusedPort && deps_.accessMessage)
        deps_.accessMessage("Access error", refusedStoredPortText(*refusedPort));

    // The slider clamps to 0 to 15; a change runs volumeMoved.
    view().setVolumePosition(s.VolumePosition);

    // The card's level for the position as read, also when the slider did not move.
    if (const auto level = volumeLevelFor(s.Card.load(), s.VolumePosition))
        s.CardVolume.store(*level);

    // The properties panel; a port outside the table leaves the port choice as it is.
    PropertiesShown shown = view().propertiesShown();
    if (const int index = portTableIndex(s.Port.load()); index >= 0) shown.portChoice = index;
    shown.cardChoice = s.Card.load();
    shown.onExitChoice = s.MuteOnExit;
    shown.tuneOnStartup = s.TuneOnStartup != 0;
    shown.frequencyInNames = s.FreqInNames != 0;
    shown.animateTray = s.AnimTray != 0;
    const SoundChoicesShown sound = soundChoices_.shown();
    shown.audioSource = sound.source;
    shown.audioOutput = sound.output;
    shown.recordFormat = sound.recordFormat;
    if (deviceChosen()) {
        listRadioDevices();
        useRadioDevice(storedDevice);
        shown.radioDevice = deps_.radioDevices->path();
    }
    view().showProperties(shown);

    // The editor on the current station, the dial placed for Frequency on its scale.
    updateDialScale();
    showCurrentStation();

    // Tuned or muted as chosen.
    if (s.TuneOnStartup == 1) {
        dispatch_.Tune(s.Frequency);
        showPlaying();
    } else {
        dispatch_.Mute();
        showMutedMark();
    }

    // A value hand-edited into no alarm stays in the file as it is; several are one message,
    // not a box each.
    std::vector<std::string> unreadable;
    for (const auto& [number, why] : alarms_->unreadable())
        unreadable.push_back("Alarm " + std::to_string(number) + ": " + why);
    for (const auto& [number, why] : timedRecordings_->unreadable())
        unreadable.push_back("Timed recording " + std::to_string(number) + ": " + why);
    if (unreadable.size() == 1) {
        const size_t colon = unreadable[0].find(": ");
        const bool alarm = unreadable[0].rfind("Alarm", 0) == 0;
        view().showError(unreadable[0].substr(0, colon) + " in the settings cannot be read (" +
                         unreadable[0].substr(colon + 2) + "). It does not " +
                         (alarm ? "play" : "record") + "; it stays as it is until removed.");
    } else if (!unreadable.empty()) {
        std::string text = std::to_string(unreadable.size()) +
                           " alarms and timed recordings in the settings cannot be read; they do "
                           "not play or record and stay as they are until removed:";
        for (const std::string& line : unreadable) text += "\n" + line;
        view().showError(text);
    }

    started_ = true;
    // What arrived while a start-up message was open runs once start() has returned.
    if (!waiting_.empty())
        view().runLater([this] {
            Handler handler(*this);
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
    view().showMuted(false);
    playersSeeChange();
    sound_->setPlaying(true);
}

void Receiver::showMutedMark() {
    muted_ = true;
    view().showMuted(true);
    playersSeeChange();
    // Forwarding stops with the card's sound, and so does a recording.
    sound_->setPlaying(false);
}

void Receiver::showCurrentStation() {
    RadioState& s = state();
    const StationSlot& slot = stations_.slot(s.CurrentStation);

    s.StereoWanted = slot.Stereo ? 1 : 0;
    view().showStereo(slot.Stereo);
    showHint(slot.Name);
    view().setDialPosition(dial_.positionFor(s.Frequency));
    view().setEditorSlot(s.CurrentStation);
    view().setNameBoxText(slot.Name);
    markCurrentStation(s.CurrentStation);
}

void Receiver::rebuildStationItems() {
    for (int i = 1; i <= StationTable::kSlots; ++i)
        view().showStationItem(i, stations_.caption(i), stations_.slot(i).Used);
    playersSeeChange();
}

void Receiver::markCurrentStation(int slot) {
    view().markStationItem(StationTable::isSlot(slot) ? slot : 0);
    playersSeeChange();
}

// ---- User actions ----

void Receiver::toggleMute() {
    Handler handler(*this);
    if (!whenStarted([this] { toggleMute(); })) return;
    if (muted_) {
        dispatch_.Unmute();
        showPlaying();
    } else if (timedRun_) {
        silenceSpeaker();
    } else {
        dispatch_.Mute();
        showMutedMark();
    }
}

void Receiver::mute() {
    Handler handler(*this);
    if (!whenStarted([this] { mute(); })) return;
    if (!muted_) toggleMute();
}

void Receiver::unmute() {
    Handler handler(*this);
    if (!whenStarted([this] { unmute(); })) return;
    if (muted_) toggleMute();
}

void Receiver::chooseStation(int slot) {
    Handler handler(*this);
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

void Receiver::updateDialScale() {
    DialScale scale;
    if (deviceChosen()) {
        // A device that reports nothing (not open now) gets the region's whole band.
        const Region region = finding_.region();
        std::optional<FmBand> band;
        if (const auto info = deps_.radioDevices->deviceInfo())
            band = bandForDevice(region, *info).band;
        scale = DialScale(band.value_or(regionBand(region)));
    }
    if (scale == dial_) return;
    dial_ = scale;
    scan_->setDialScale(dial_);
    RadioState& s = state();
    if (!started_) {
        // The start-up places the dial for Frequency once the scale is known.
        view().setDialScale(dial_.maximum(), dial_.arrowStep(), dial_.pageStep(),
                            std::clamp(view().dialPosition(), 0, dial_.maximum()));
    } else {
        const int position = dial_.snap(dial_.positionFor(s.Frequency));
        view().setDialScale(dial_.maximum(), dial_.arrowStep(), dial_.pageStep(), position);
        // Outside the new band or between its steps: tuned where the dial now stands, the
        // mute kept.
        const uint32_t frequency = dial_.frequencyFor(position);
        if (frequency != s.Frequency) {
            s.Frequency = frequency;
            dispatch_.Tune(frequency);
            if (muted_) dispatch_.Mute();
            playersSeeChange();
        }
        view().showDialReadout(dial_.percent(position), int(frequency / 1000u));
    }
    setNamePrefixes();
    rebuildStationItems();
    if (started_ && deviceChosen()) refreshHint();
}

void Receiver::setNamePrefixes() {
    stations_.setFrequencyPrefixes(state().FreqInNames,
                                   [this](uint32_t hz) { return dial_.namePrefix(hz); });
}

void Receiver::showTunedStation() {
    RadioState& s = state();
    view().setDialPosition(dial_.positionFor(s.Frequency));
    view().setEditorSlot(s.CurrentStation);
    const StationSlot& slot = stations_.slot(s.CurrentStation);
    view().setNameBoxText(slot.Name);
    view().showStereo(slot.Stereo);
    // Frequency as it stands now: what the card was last tuned to.
    settingsGroup([&](SettingsKey& key) {
        key.WriteInteger(kLastFrequency, int32_t(s.Frequency));
        key.WriteInteger(kLastStantion, s.CurrentStation);
    });
}

void Receiver::nextStation() {
    Handler handler(*this);
    if (!whenStarted([this] { nextStation(); })) return;
    chooseNeighbour(+1);
}

void Receiver::previousStation() {
    Handler handler(*this);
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
    Handler handler(*this);
    if (!whenStarted([this, frequency] { tuneTo(frequency); })) return;
    const int position = dial_.positionFor(frequency);
    // A dial already there reports no change: run its handler as a move would.
    if (view().dialPosition() == position)
        dialMoved(position);
    else
        view().setDialPosition(position);
}

void Receiver::setVolume(int position) {
    Handler handler(*this);
    if (!whenStarted([this, position] { setVolume(position); })) return;
    view().setVolumePosition(position);
}

void Receiver::showWindow() {
    Handler handler(*this);
    if (!whenStarted([this] { showWindow(); })) return;
    view().showWindow();
}

void Receiver::quit() {
    Handler handler(*this);
    if (!whenStarted([this] { quit(); })) return;
    if (exited_) return;
    exited_ = true;
    // A pass over the band ends first: it tunes the device.
    search_.stop();
    // The scan first, then the ticks, then the on-exit mute, so no probe or stereo read
    // follows it.
    scan_->stop();
    view().stopTicks();
    if (state().MuteOnExit == 0) dispatch_.Mute();
    // A recording is closed whole before the program ends.
    sound_->setPlaying(false);
    sound_->finishRecordings();
    view().finishExit();
}

void Receiver::startRecording(std::optional<SoundFileFormat> format) {
    Handler handler(*this);
    if (!whenStarted([this, format] { startRecording(format); })) return;
    try {
        beginRecording(format);
    } catch (const SoundError& e) {
        view().showSoundMessage(e.what());
    }
}

ActionOutcome Receiver::startRecordingAsked(std::optional<SoundFileFormat> format) {
    // Before start-up has finished it waits, and says why not as the tray's item would.
    if (!started_) {
        startRecording(format);
        return {ActionOutcome::State::Queued, ""};
    }
    Handler handler(*this);
    if (exited_) return {ActionOutcome::State::Refused, "Kelvari is ending."};
    if (const auto why = automaticFindsNothing()) return {ActionOutcome::State::Refused, *why};
    return recordings_->startAsked(state(), stations_, format.value_or(recordFormat()),
                                   stationSends());
}

std::optional<std::string> Receiver::automaticFindsNothing() const {
    // The panel shows Automatic: say what it found, not that nothing is chosen.
    const std::string chosen = soundChoices_.source().value_or(kAutomaticSource);
    if (deps_.soundSystem && deps_.postFromAnyThread && !muted_ && !sound_->route().source &&
        (chosen.empty() || chosen == kAutomaticSource))
        return automaticShown_ + ": choose a capture device in the Sound panel to record.";
    return std::nullopt;
}

void Receiver::beginRecording(std::optional<SoundFileFormat> format) {
    if (exited_) throw SoundError("Kelvari is ending.");
    if (const auto why = automaticFindsNothing()) throw SoundError(*why);
    recordings_->start(state(), stations_, format.value_or(recordFormat()), stationSends());
}

void Receiver::stopRecording() {
    Handler handler(*this);
    if (!whenStarted([this] { stopRecording(); })) return;
    // A problem finishing the file comes later, through soundProblem.
    if (const auto message = recordings_->stop()) view().showSoundMessage(*message);
}

ActionOutcome Receiver::stopRecordingAsked() {
    if (!whenStarted([this] { stopRecording(); })) return {ActionOutcome::State::Queued, ""};
    Handler handler(*this);
    return recordings_->stopAsked();
}

void Receiver::toggleRecording() {
    Handler handler(*this);
    if (!whenStarted([this] { toggleRecording(); })) return;
    if (sound_->recording())
        stopRecording();
    else
        startRecording();
}

void Receiver::findStations(bool replace) {
    if (!whenStarted([this, replace] { findStations(replace); })) return;
    const ActionOutcome outcome = findStationsAsked(replace);
    if (outcome.state == ActionOutcome::State::Refused) view().showError(outcome.message);
}

ActionOutcome Receiver::findStationsAsked(bool replace) {
    // Before start-up has finished it waits, and says why not as the tray's item would.
    if (!started_) {
        findStations(replace);
        return {ActionOutcome::State::Queued, ""};
    }
    Handler handler(*this);
    ActionOutcome refused{ActionOutcome::State::Refused, ""};
    if (exited_) {
        refused.message = "Kelvari is ending.";
    } else if (!deviceChosen()) {
        refused.message =
            "Find all stations works on a radio device; an ISA card finds the next station "
            "with the scan buttons";
    } else if (search_.running()) {
        refused.message = "Kelvari is finding the stations already";
    } else if (!search_.start(
                   [devices = deps_.radioDevices](const std::function<bool()>& cancelled) {
                       return devices->findStations(cancelled);
                   },
                   [this, replace](const FindReport& report) { stationsFound(report, replace); })) {
        refused.message = "Kelvari cannot find stations now (no thread could be started)";
    }
    if (!refused.message.empty()) return refused;
    return {ActionOutcome::State::Done, "Finding the stations on " + deps_.radioDevices->path()};
}

void Receiver::setRegion(Region region) {
    if (!whenStarted([this, region] { setRegion(region); })) return;
    Handler handler(*this);
    if (!finding_.setRegion(region)) return;
    if (deps_.radioDevices) deps_.radioDevices->setRegion(region);
    updateDialScale();
    settingsGroup([&](SettingsKey& key) { finding_.writeRegion(key); });
}

void Receiver::setSensitivity(int percent) {
    if (!whenStarted([this, percent] { setSensitivity(percent); })) return;
    Handler handler(*this);
    if (!finding_.setSensitivity(percent)) return;
    dispatch_.setStationSensitivity(finding_.sensitivity());
    settingsGroup([&](SettingsKey& key) { finding_.writeSensitivity(key); });
}

void Receiver::stationsFound(const FindReport& report, bool replace) {
    Handler handler(*this);
    if (exited_ || report.cancelled) return;
    if (!report.error.empty()) {
        view().showError("Find all stations ended: " + report.error +
                         ". The presets are as they were.");
        return;
    }
    // The pass went over the band and back to where it began; a station chosen meanwhile is
    // where the dial stands, so the device goes there.
    dispatch_.Tune(state().Frequency);
    std::vector<StationToStore> found;
    for (const FoundStation& s : report.stations) found.push_back({s.hz, s.name, true});
    const PresetFill fill = planPresetFill(stations_, found, replace);
    for (const auto& [slot, station] : fill.slots)
        stations_.store(slot, station.name, station.frequency, station.stereo);
    if (!fill.slots.empty() && !settingsGroup([&](SettingsKey& key) {
            for (const auto& [slot, station] : fill.slots) stations_.writeSlot(key, slot);
        }))
        return;
    setNamePrefixes();
    rebuildStationItems();
    view().showStationsFound(presetFillSummary(found.size(), fill) + " (" + report.method() + ")");
}

void Receiver::setSleep(int minutes) {
    Handler handler(*this);
    if (!whenStarted([this, minutes] { setSleep(minutes); })) return;
    try {
        sleep_.set(minutes);
    } catch (const std::invalid_argument& e) {
        view().showSoundMessage(e.what());
        return;
    }
    view().showSleep(sleep_.minutes());
    refreshHint();
}

void Receiver::soundProblem(const std::string& message) {
    if (!view_) return;  // the recordings finish after the window has gone
    Handler handler(*this);
    view().showSoundMessage(message);
}

void Receiver::recordingChanged(bool recording) {
    if (!view_) return;
    Handler handler(*this);
    view().showRecording(recording);
    if (recording)
        recordingSign_.started(sound_->recordingPath());
    else
        recordingSign_.ended();
    showRecordingLine();
}

void Receiver::showRecordingLine() {
    const std::string line = recordingSign_.line();
    if (line == recordingLineShown_) return;
    recordingLineShown_ = line;
    view().showRecordingLine(line);
    refreshHint();
}

void Receiver::updateSoundRoute() {
    std::function<std::optional<std::string>()> ownSource;
    if (deviceChosen() && !deps_.radioDevices->path().empty()) {
        ownSource = [this, node = deps_.radioDevices->path()] {
            return deps_.radioDeviceSoundSource ? deps_.radioDeviceSoundSource(node)
                                                : soundSourceForRadio("/sys", node);
        };
    }
    // What Automatic finds, asked once for the route and the panel.
    const std::optional<std::string> found = ownSource ? ownSource() : std::nullopt;
    sound_->setRoute(resolveSoundRoute(soundChoices_.source(), soundChoices_.output(),
                                       [&found] { return found; }));
    const std::string automatic = automaticSourceText(
        deviceChosen(), deviceChosen() ? deps_.radioDevices->path() : std::string(), found);
    if (automatic != automaticShown_) {
        automaticShown_ = automatic;
        if (view_) view().showAutomaticSource(automatic);
    }
}

// ---- Control handlers ----

void Receiver::dialMoved(int position) {
    Handler handler(*this);
    RadioState& s = state();
    const int snapped = dial_.snap(position);
    // Moving to the snapped position runs this handler once more, nested, before going on.
    view().setDialPosition(snapped);
    const int percent = dial_.percent(snapped);
    s.Frequency = dial_.frequencyFor(snapped);
    dispatch_.Tune(s.Frequency);
    showPlaying();
    view().showDialReadout(percent, int(s.Frequency / 1000u));
    playersSeeChange();
    if (deviceChosen()) refreshHint();
}

void Receiver::volumeMoved(int position) {
    Handler handler(*this);
    RadioState& s = state();
    s.VolumePosition = position;
    view().showVolumePercent(volumePercent(position));
    playersSeeChange();
    if (const auto level = volumeLevelFor(s.Card.load(), position)) dispatch_.SetVolume(*level);
}

void Receiver::stereoClicked() {
    Handler handler(*this);
    state().StereoWanted = 1;
    dispatch_.Tune(state().Frequency);
    showPlaying();
}

void Receiver::monoClicked() {
    Handler handler(*this);
    state().StereoWanted = 0;
    dispatch_.Tune(state().Frequency);
    showPlaying();
}

void Receiver::editorSlotChanged(int slotNumber) {
    Handler handler(*this);
    RadioState& s = state();
    const StationSlot& slot = stations_.slot(slotNumber);
    if (slot.Used) {
        s.Frequency = slot.Frequency;
        view().setNameBoxText(slot.Name);
        s.StereoWanted = slot.Stereo ? 1 : 0;
        view().showStereo(slot.Stereo);
        dispatch_.Tune(s.Frequency);
        showPlaying();
    } else {
        s.StereoWanted = 0;
        view().showStereo(false);
        view().setNameBoxText(kEmptySlotName);
    }
    view().setDialPosition(dial_.positionFor(s.Frequency));
}

void Receiver::saveClicked() {
    Handler handler(*this);
    const RadioState& s = state();
    const int slot = view().editorSlot();
    // The in-memory change stays even when the write fails.
    // An empty name box stores the station's RDS name it offered (a stable one only).
    std::string name = view().nameBoxText();
    if (name.empty()) name = rdsStableName();
    stations_.store(slot, name, s.Frequency, s.StereoWanted != 0);
    if (!settingsGroup([&](SettingsKey& key) { stations_.writeSlot(key, slot); })) return;
    setNamePrefixes();
    rebuildStationItems();
}

void Receiver::deleteClicked() {
    Handler handler(*this);
    const int slot = view().editorSlot();
    stations_.markDeleted(slot);
    if (!settingsGroup([&](SettingsKey& key) { StationTable::deleteSlotValues(key, slot); }))
        return;
    rebuildStationItems();
    editorSlotChanged(view().editorSlot());
}

void Receiver::cardChoiceLeft(int index) {
    Handler handler(*this);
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
            useRadioDevice(view().propertiesShown().radioDevice);
        }
    }
    // From a radio device's own sound card to a cable, or back.
    updateSoundRoute();
    updateDialScale();
}

void Receiver::radioDeviceChoiceLeft(const std::string& path) {
    Handler handler(*this);
    if (!deviceChosen() || path.empty() || path == deps_.radioDevices->path()) return;
    useRadioDevice(path);
}

void Receiver::listRadioDevices() {
    Handler handler(*this);
    if (!deps_.radioDevices) return;
    const std::vector<RadioDeviceEntry> present = deps_.radioDevices->devices();
    noDeviceText_ = noRadioDeviceText(present);
    view().showRadioDevices(present);
}

std::string Receiver::missingDeviceText() {
    if (!deviceChosen()) return {};
    const RadioDeviceSession& devices = *deps_.radioDevices;
    if (devices.path().empty())
        return noDeviceText_.empty() ? "No radio device found" : noDeviceText_;
    return devices.error();
}

bool Receiver::scanRefused() {
    std::string missing = missingDeviceText();
    if (missing.empty()) return false;
    scan_->stop();
    // One line in a box.
    std::replace(missing.begin(), missing.end(), '\n', ' ');
    view().showError("No scan: " + missing);
    return true;
}

bool Receiver::deviceChosen() {
    return deps_.radioDevices && state().Card.load() == LinuxRadioDevice;
}

void Receiver::useRadioDevice(std::string path) {
    RadioDeviceSession& devices = *deps_.radioDevices;
    if (path.empty()) {
        const std::vector<RadioDeviceEntry> present = devices.devices();
        noDeviceText_ = noRadioDeviceText(present);
        const auto usable =
            std::find_if(present.begin(), present.end(),
                         [](const RadioDeviceEntry& d) { return d.problem.empty(); });
        if (usable == present.end()) {
            // Nothing to drive: no box naming a device the user never saw, nothing stored; the
            // panel, the hint and the icon say so.
            devices.release();
            deviceWatch_.chosen(devices);
            updateDialScale();
            refreshHint();
            updateSoundRoute();
            return;
        }
        path = usable->path;
    }
    const bool opened = devices.use(path);
    updateDialScale();
    RadioState& s = state();
    // A device newly chosen plays what the dial shows.
    if (opened && started_) {
        dispatch_.SetVolume(uint8_t(std::clamp(s.VolumePosition, 0, kVolumePositions)));
        dispatch_.Tune(s.Frequency);
        if (muted_) dispatch_.Mute();
    }
    deviceWatch_.chosen(devices);
    if (!opened) view().showError(devices.error());
    refreshHint();
    // Its own sound card, when the choice is automatic.
    updateSoundRoute();
}

std::string Receiver::rdsName() const {
    if (!deps_.radioDevices || dispatch_.state().Card.load() != LinuxRadioDevice) return {};
    return trimmedServiceName(deps_.radioDevices->serviceName());
}

std::string Receiver::rdsStableName() const {
    if (!deps_.radioDevices || dispatch_.state().Card.load() != LinuxRadioDevice) return {};
    return trimmedServiceName(deps_.radioDevices->stableServiceName());
}

std::optional<RadioDeviceInfo> Receiver::radioDeviceInfo() {
    if (!deviceChosen()) return std::nullopt;
    return deps_.radioDevices->deviceInfo();
}

std::string Receiver::radioDeviceError() const {
    if (!deps_.radioDevices || dispatch_.state().Card.load() != LinuxRadioDevice) return {};
    return deps_.radioDevices->error();
}

std::pair<std::string, std::string> Receiver::rdsSong() const {
    if (!deps_.radioDevices || dispatch_.state().Card.load() != LinuxRadioDevice) return {};
    return deps_.radioDevices->song();
}

StationSends Receiver::stationSends() const {
    const auto [artist, title] = rdsSong();
    return {rdsText(), artist, title};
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
    HintFacts facts;
    facts.stationName = hintStation_;
    std::string suggestion;
    std::optional<StationRds> stationRds;
    if (deviceChosen()) {
        facts.deviceChosen = true;
        facts.onChosenStation = playerStatusOf(state(), stations_, false, dial_).station != 0;
        facts.frequency = state().Frequency;
        // Also when none is found: the hint says so, on one line.
        facts.deviceError = missingDeviceText();
        std::replace(facts.deviceError.begin(), facts.deviceError.end(), '\n', ' ');
        // Shown as it comes; offered as a name only once it is stable.
        facts.serviceName = rdsName();
        facts.radioText = rdsText();
        suggestion = rdsStableName();
        stationRds = deps_.radioDevices->stationRds();
    }
    facts.recording = recordingSign_.line();
    facts.sleepLeft = sleep_.hint();
    facts.alarmNote = alarmHint_;
    if (const auto hint = hint_.update(facts)) view().showTrayHint(*hint);
    view().showNameSuggestion(suggestion);
    view().showStationRds(stationRds);
    const auto [artist, title] = rdsSong();
    std::vector<std::string> rds{facts.serviceName, facts.radioText, artist, title};
    if (rds != rdsTold_) {
        rdsTold_ = std::move(rds);
        playersSeeChange();
    }
}

void Receiver::portChoiceLeft(int index) {
    Handler handler(*this);
    if (index >= 0) dispatch_.setPort(PortTable[index]);
}

void Receiver::applyProperties() {
    Handler handler(*this);
    RadioState& s = state();
    const PropertiesShown shown = view().propertiesShown();
    s.TuneOnStartup = shown.tuneOnStartup ? 1 : 0;
    s.FreqInNames = shown.frequencyInNames ? 1 : 0;
    s.AnimTray = shown.animateTray ? 1 : 0;
    cardChoiceLeft(shown.cardChoice);
    radioDeviceChoiceLeft(shown.radioDevice);
    s.MuteOnExit = shown.onExitChoice;
    portChoiceLeft(shown.portChoice);
    const SoundChoicesShown sound{shown.audioSource, shown.audioOutput, shown.recordFormat};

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
            soundChoices_.write(key, sound);
            // Only a device chosen or found: none made up when there is none.
            if (deviceChosen() && !deps_.radioDevices->path().empty())
                key.WriteString(kRadioDevice, deps_.radioDevices->path());
        }))
        return;
    soundChoices_.adopt(sound);
    updateSoundRoute();

    setNamePrefixes();
    rebuildStationItems();
    // The editor's slot becomes the current station only when it holds one.
    const int slot = view().editorSlot();
    if (stations_.slot(slot).Used) {
        s.CurrentStation = slot;
        markCurrentStation(slot);
    } else {
        markCurrentStation(0);
    }
    view().hideWindow();
}

void Receiver::scanUpClicked() {
    Handler handler(*this);
    if (!scanRefused() && !seekOnDevice(true)) scan_->scanUp();
}
void Receiver::scanDownClicked() {
    Handler handler(*this);
    if (!scanRefused() && !seekOnDevice(false)) scan_->scanDown();
}

bool Receiver::seekOnDevice(bool up) {
    if (!deviceChosen() || !deps_.postFromAnyThread) return false;
    if (search_.running()) return true;  // a seek or a find-all is under way
    scan_->stop();
    view().setScanButtonsEnabled(false);
    if (!search_.start(
            [devices = deps_.radioDevices, up](const std::function<bool()>& cancelled) {
                return devices->seek(up, cancelled);
            },
            [this](const FindReport& report) { deviceSeekDone(report); }))
        return false;
    return true;
}

void Receiver::deviceSeekDone(const FindReport& report) {
    Handler handler(*this);
    if (exited_ || report.cancelled) return;
    view().setScanButtonsEnabled(true);
    if (!report.error.empty()) {
        view().showError("No scan: " + report.error);
        return;
    }
    // None found: the device went back where it was.
    if (!report.stations.empty()) tuneTo(report.stations.front().hz);
}
void Receiver::scanTick() {
    Handler handler(*this);
    scan_->tick();
}

void Receiver::trayTick() {
    Handler handler(*this);
    alarmTick();
    if (sleep_.active()) {
        if (sleep_.expired()) {
            view().showSleep(0);
            mute();
        }
        // The hint counts down, a new text once a second at most.
        if (sleep_.hint() != hint_.sleepLeft()) refreshHint();
    }
    // A recording's time, once a second.
    if (recordingSign_.active()) showRecordingLine();
    if (deviceChosen()) {
        RadioDeviceSession& devices = *deps_.radioDevices;
        if (deviceWatch_.frequencyChanged(state().Frequency)) devices.stationChanged();
        // A device that has gone is tried again every few seconds (the device keeps the pace),
        // also while muted; it comes back tuned as it was.
        if (!devices.error().empty()) dispatch_.StereoPresent();
        const DeviceEvents events = deviceWatch_.changes(devices);
        if (events.shownChanged) {
            refreshHint();
            // Back again: its sound card with it, found anew.
            if (events.cameBack) {
                updateDialScale();
                updateSoundRoute();
                sound_->resumeForwarding();
            }
        }
        showSignalMeter();
    } else if (signalShown_) {
        signalShown_ = false;
        view().showSignal(std::nullopt);
    }
    // A device that is missing: no scan goes on circling the band, and the icon shows the
    // muted picture (the mute mark stays as it is) until the device is back.
    if (deviceChosen() && !missingDeviceText().empty()) {
        if (scan_->samplerRunning()) scanRefused();
        if (!muted_) view().showTrayPicture(1);
        return;
    }
    // Only an Aztech card is asked, and only while playing: the tick asks nothing when muted.
    const std::optional<int> picture =
        TrayAnimationTick(state(), muted_, [this] { return dispatch_.StereoPresent(); });
    // The view hands a picture to the desktop only when it differs from the one shown.
    if (picture) view().showTrayPicture(*picture);
}

// ---- Station lists ----

ActionOutcome Receiver::exportStations(const std::string& path) {
    if (!whenStarted([this, path] { showRefusal(exportStations(path)); }))
        return {ActionOutcome::State::Queued, ""};
    try {
        writePresetsCsvTo(stations_, path);
    } catch (const PresetFileError& e) {
        return {ActionOutcome::State::Refused, e.what()};
    }
    return {ActionOutcome::State::Done, "the stations were written to " + path};
}

ActionOutcome Receiver::importStations(const std::string& path, bool fill) {
    if (!whenStarted([this, path, fill] { showRefusal(importStations(path, fill)); }))
        return {ActionOutcome::State::Queued, ""};
    Handler handler(*this);
    ImportPlan plan;
    try {
        plan = planImport(stations_, readPresetFileAt(path),
                          fill ? ImportMode::Fill : ImportMode::Replace);
    } catch (const PresetFileError& e) {
        return {ActionOutcome::State::Refused, e.what()};
    }
    // On a copy: the stations change only once the group is written.
    StationTable imported = stations_;
    for (const int slot : plan.clear) imported.markDeleted(slot);
    for (const ImportedStation& s : plan.write)
        imported.store(s.slot, s.name, s.frequency, s.stereo);
    if (!settingsGroup([&](SettingsKey& key) {
            for (const int slot : plan.clear) StationTable::deleteSlotValues(key, slot);
            for (const ImportedStation& s : plan.write) imported.writeSlot(key, s.slot);
        }))
        return {ActionOutcome::State::Refused, "the settings could not be written"};
    stations_ = std::move(imported);
    setNamePrefixes();
    rebuildStationItems();
    markCurrentStation(stations_.slot(state().CurrentStation).Used ? state().CurrentStation : 0);
    const StationSlot& shown = stations_.slot(view().editorSlot());
    view().setNameBoxText(shown.Used ? shown.Name : kEmptySlotName);
    playersSeeChange();
    return {ActionOutcome::State::Done, importSummary(plan) + " from " + path};
}

void Receiver::showSignalMeter() {
    if (!signalMeter_.due(steadyMilliseconds(), view().signalMeterShown())) return;
    view().showSignal(deps_.radioDevices->readSignal());
    signalShown_ = true;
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
    if (outcome.state == ActionOutcome::State::Refused) view().showError(outcome.message);
}

std::string Receiver::alarmListing() const {
    if (!started_) return "Kelvari is still starting";
    return alarms_->listing();
}

ActionOutcome Receiver::wake(int fadeSeconds) {
    if (!whenStarted([this, fadeSeconds] { wake(fadeSeconds); }))
        return {ActionOutcome::State::Queued, ""};
    Alarm now;
    now.fadeSeconds = fadeSeconds;
    playAlarm(now);
    return {ActionOutcome::State::Done, "waking up to volume " + std::to_string(fade_.target()) +
                                            " over " + std::to_string(fadeSeconds) + " s"};
}

ActionOutcome Receiver::recordFor(int minutes, std::optional<SoundFileFormat> format) {
    if (!whenStarted([this, minutes, format] { showRefusal(recordFor(minutes, format)); }))
        return {ActionOutcome::State::Queued, ""};
    const bool already = recording();
    ActionOutcome outcome = startRecordingAsked(format);
    if (outcome.state != ActionOutcome::State::Done) return outcome;
    const int64_t until = steadyMilliseconds() + int64_t(minutes) * 60000;
    // A timed recording running is made longer, never cut short.
    if (timedRun_ && already && sound().recordingPath() == timedRun_->path &&
        recordUntilMs_ > until) {
        outcome.message = "recording on into " + sound().recordingPath() +
                          " until its end: timed recording " + std::to_string(timedRun_->number) +
                          " runs longer";
        return outcome;
    }
    recordUntilMs_ = until;
    recordingTimed_ = sound().recordingPath();
    outcome.message = (already ? "recording on into " : "recording into ") + recordingTimed_ +
                      " for " + std::to_string(minutes) + " min";
    return outcome;
}

void Receiver::alarmTick() {
    if (!started_ || exited_) return;
    // A recording for a time ends at it; one stopped by hand or ended by itself is no longer
    // timed.
    if (!recordingTimed_.empty()) {
        if (!recording() || sound().recordingPath() != recordingTimed_)
            recordingTimed_.clear();
        else if (steadyMilliseconds() >= recordUntilMs_) {
            recordingTimed_.clear();
            stopRecording();
        }
    }
    timedRecordingTick();
    for (const AlarmSchedule::Event& event : alarms_->check()) {
        if (event.gone) settingsGroup([&](SettingsKey& key) { alarms_->write(key, event.number); });
        if (event.kind == AlarmSchedule::Event::Kind::Play) {
            playAlarm(event.alarm);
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
        view().setVolumePosition(position);
    }
}

void Receiver::playAlarm(const Alarm& alarm) {
    RadioState& s = state();
    // The sleep timer never cuts an alarm: it is turned off.
    if (sleep_.active()) {
        sleep_.set(0);
        view().showSleep(0);
    }
    const int target = alarm.volume.value_or(std::max(s.VolumePosition, 1));
    // Silent before anything sounds: the fade starts from 0.
    fadePosition_ = 0;
    view().setVolumePosition(0);
    alarmHint_.clear();
    if (timedRun_) {
        // A timed recording keeps its station: the alarm plays what is being recorded, and the
        // radio stays playing when the recording ends.
        if (alarm.slot || alarm.frequency)
            alarmHint_ = "Alarm: " + frequencyTitle(s.Frequency) + " plays, as it is recorded";
        timedRun_->wasMuted = false;
        timedRun_->slot = s.CurrentStation;
        timedRun_->frequency = s.Frequency;
        dispatch_.Unmute();
        showPlaying();
    } else if (alarm.slot && stations_.slot(alarm.slot).Used) {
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
        view().setVolumePosition(position);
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
        view().showError(e.what());
        return false;
    }
}

}  // namespace kelvari
