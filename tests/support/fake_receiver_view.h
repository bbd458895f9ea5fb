#pragma once
// The receiver over a fake view on the simulated card: the view's dial, volume slider and slot
// number behave like their widgets (a position from code clamped, the handler run only on a
// change, nested when the handler moves the control itself); everything shown is recorded.
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/receiver/receiver.h"
#include "drivers/card_family.h"
#include "support/card_rig.h"

namespace kelvari::testing {

class FakeView : public ReceiverView {
  public:
    Receiver* receiver = nullptr;

    // Controls that run a handler.
    int dial = 0;
    int dialMax = kDialMax;  // the dial's range, 0 to this, and its steps
    int dialArrowStep = 50;
    int dialPageStep = 100;
    int volume = 0;
    int slot = 1;
    // What is shown.
    bool visible = false;
    bool scanButtonsEnabled = true;
    int scanButtonEnables = 0;
    bool ticking = true;
    int exits = 0;
    std::vector<std::string> errors;
    std::string systemLine;
    PropertiesShown properties;
    int volumePercent = 0;
    int dialPercent = 0;
    int readoutKhz = -1;  // -1: the frequency box is still empty
    std::string nameBox;
    bool stereoDown = true;
    bool muteMark = false;
    int trayPicture = 0;
    std::string trayHint = "Kelvari";
    std::string nameSuggestion;
    std::optional<StationRds> stationRds;
    std::vector<RadioDeviceEntry> radioDevices;
    std::array<std::string, StationTable::kSlots + 1> itemCaption{};
    std::array<bool, StationTable::kSlots + 1> itemVisible{};
    int markedItem = 0;
    bool recording = false;
    std::vector<std::string> recordingLines;
    std::vector<std::string> automaticSources;
    int sleepMinutes = 0;
    std::vector<std::string> soundMessages;
    std::vector<std::string> stationsFound;  // what each find-all pass was shown to find
    bool meterShown = false;                 // the window shows the signal meter
    std::vector<std::optional<SignalReading>> meterReadings;  // what the meter was given
    std::vector<std::function<void()>> later;
    // Every Tune the dial's handler issued, in order (read back from the state after it).
    std::vector<uint32_t> dialTunes;

    void setDialPosition(int position) override {
        position = std::clamp(position, kDialMin, dialMax);
        if (position == dial) return;
        dial = position;
        receiver->dialMoved(position);
        dialTunes.push_back(receiver->state().Frequency);
    }
    void setScanButtonsEnabled(bool enabled) override {
        scanButtonsEnabled = enabled;
        if (enabled) ++scanButtonEnables;
    }
    void showWindow() override { visible = true; }
    void hideWindow() override { visible = false; }
    void runLater(std::function<void()> action) override { later.push_back(std::move(action)); }
    void stopTicks() override { ticking = false; }
    void finishExit() override {
        visible = false;
        ++exits;
    }
    void showError(const std::string& text) override { errors.push_back(text); }
    void showSystemLine(const std::string& text) override { systemLine = text; }
    PropertiesShown propertiesShown() const override { return properties; }
    void showProperties(const PropertiesShown& shown) override {
        properties = shown;
        // As the choices show them: a card not offered as the offered one before it, an
        // index above the last item as the last item.
        properties.cardChoice = offeredCard(offeredIndexOf(shown.cardChoice));
        properties.onExitChoice = std::min(shown.onExitChoice, 1);
    }
    void setVolumePosition(int position) override {
        position = std::clamp(position, 0, kVolumePositions);
        if (position == volume) return;
        volume = position;
        receiver->volumeMoved(position);
    }
    void showVolumePercent(int percent) override { volumePercent = percent; }
    int dialPosition() const override { return dial; }
    void setDialScale(int maximum, int arrowStep, int pageStep, int position) override {
        dialMax = maximum;
        dialArrowStep = arrowStep;
        dialPageStep = pageStep;
        dial = position;
    }
    void showDialReadout(int percent, int kilohertz) override {
        dialPercent = percent;
        readoutKhz = kilohertz;
    }
    int editorSlot() const override { return slot; }
    // The arrows set the position, then the box's text: the handler runs when the text changes.
    void setEditorSlot(int s) override {
        s = std::clamp(s, 1, StationTable::kSlots);
        if (s == slot) return;
        slot = s;
        receiver->editorSlotChanged(s);
    }
    std::string nameBoxText() const override { return nameBox; }
    void setNameBoxText(const std::string& text) override { nameBox = text; }
    void showStereo(bool stereo) override { stereoDown = stereo; }
    void showMuted(bool muted) override {
        muteMark = muted;
        trayPicture = muted ? 1 : 0;
    }
    void showTrayPicture(int picture) override { trayPicture = picture; }
    void showTrayHint(const std::string& text) override { trayHint = text; }
    void showStationItem(int s, const std::string& caption, bool shown) override {
        itemCaption.at(size_t(s)) = caption;
        itemVisible.at(size_t(s)) = shown;
    }
    void markStationItem(int s) override { markedItem = s; }
    void showRecording(bool on) override { recording = on; }
    void showRecordingLine(const std::string& line) override { recordingLines.push_back(line); }
    void showAutomaticSource(const std::string& text) override { automaticSources.push_back(text); }
    void showSleep(int minutes) override { sleepMinutes = minutes; }
    void showSoundMessage(const std::string& text) override { soundMessages.push_back(text); }
    bool signalMeterShown() const override { return meterShown; }
    void showSignal(std::optional<SignalReading> reading) override {
        meterReadings.push_back(reading);
    }
    void showStationsFound(const std::string& summary) override {
        stationsFound.push_back(summary);
    }
    void showRadioDevices(const std::vector<RadioDeviceEntry>& devices) override {
        radioDevices = devices;
    }
    void showNameSuggestion(const std::string& name) override { nameSuggestion = name; }
    void showStationRds(const std::optional<StationRds>& rds) override { stationRds = rds; }

    // What the event loop would run next.
    void runWaiting() {
        auto actions = std::move(later);
        for (auto& a : actions) a();
    }
    std::vector<int> visibleItems() const {
        std::vector<int> out;
        for (int i = 1; i <= StationTable::kSlots; ++i)
            if (itemVisible[size_t(i)]) out.push_back(i);
        return out;
    }
};

// The receiver over the fake view, on the shared card rig.
struct ReceiverRig : CardRig {
    FakeView view;
    bool accessGranted = true;
    std::vector<std::string> accessMessages;
    // Runs inside the port-access check, while the start-up is under way.
    std::function<void()> duringAccessMessage;
    ScanTiming* scanTiming = nullptr;
    ScanThreadStarter* scanThreadStarter = nullptr;
    // More of the receiver's dependencies (the sound, the clocks), set by the test.
    std::function<void(ReceiverDeps&)> moreDeps;
    RadioDeviceSession* radioDevices = nullptr;
    std::unique_ptr<Receiver> receiver;

    explicit ReceiverRig(Band band = Band()) : CardRig(std::move(band)) {}

    // Builds the receiver on a view as the window leaves it before start-up.
    Receiver& make() {
        view = FakeView{};
        ReceiverDeps deps{dispatch, store,
                          [this] {
                              if (accessGranted) return;
                              accessMessages.push_back("Access error");
                              if (duringAccessMessage) duringAccessMessage();
                          },
                          [this](const std::string& title, const std::string& text) {
                              accessMessages.push_back(title + ": " + text);
                          },
                          "Linux test"};
        deps.scanTiming = scanTiming;
        deps.scanThreadStarter = scanThreadStarter;
        if (moreDeps) moreDeps(deps);
        deps.radioDevices = radioDevices;
        receiver = std::make_unique<Receiver>(std::move(deps), view);
        view.receiver = receiver.get();
        return *receiver;
    }
    Receiver& start() {
        make();
        receiver->start();
        return *receiver;
    }
    // A second run of the program on the same settings.
    Receiver& restart() {
        receiver.reset();
        return start();
    }
};

}  // namespace kelvari::testing
