#pragma once
// What the receiver needs of the screen. The window implements it with its panels; tests with a
// fake that records. Every call runs on the interface thread.
#include <functional>
#include <string>
#include <vector>

#include "core/radio_device/radio_device_session.h"
#include "core/scan/scan.h"
#include "platform/sound/recording_names.h"

namespace kelvari {

// The properties panel's controls, read at the apply and shown at start-up.
struct PropertiesShown {
    int cardChoice = 0;    // the card number chosen (not its place in the list); -1 for none
    int portChoice = 5;    // index in PortTable; -1 when none is selected
    int onExitChoice = 1;  // 0 mute the radio, 1 leave it as it is
    bool tuneOnStartup = true;
    bool frequencyInNames = true;
    bool animateTray = true;
    // The sound choices as stored: "auto", "none" or a capture device; "default" or a device.
    std::string audioSource = "auto";
    std::string audioOutput = "default";
    SoundFileFormat recordFormat = SoundFileFormat::Flac;
    // While the Linux radio device is the card chosen, the port choice lists devices instead:
    // the path of the one chosen (empty: none).
    std::string radioDevice;
};

// The scan's two calls (setDialPosition, setScanButtonsEnabled) come from ScanWindow. Controls
// whose change runs a receiver handler behave like their widgets: a position from code is
// clamped, and the handler runs synchronously only when the position shown changes.
class ReceiverView : public ScanWindow {
  public:
    // The window itself.
    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;
    // Runs `action` from the event loop, after the current handler has returned.
    virtual void runLater(std::function<void()> action) = 0;
    // The tray tick and the scan tick stop for good.
    virtual void stopTicks() = 0;
    // The exit path is through: close the window; the program may end.
    virtual void finishExit() = 0;
    // A store error a handler ends on.
    virtual void showError(const std::string& text) = 0;

    // Information panel.
    virtual void showSystemLine(const std::string& text) = 0;

    // Properties panel. The volume slider (0 to 15) runs Receiver::volumeMoved.
    virtual PropertiesShown propertiesShown() const = 0;
    virtual void showProperties(const PropertiesShown& shown) = 0;
    virtual void setVolumePosition(int position) = 0;
    virtual void showVolumePercent(int percent) = 0;

    // Station editor. The dial (0 to 20500 on the fixed band, setDialPosition) runs
    // Receiver::dialMoved; the slot number (1 to 20) runs Receiver::editorSlotChanged.
    virtual int dialPosition() const = 0;
    // The dial's range (0 to maximum) and steps for the band a radio device receives, with
    // its position in them, set without running its handler. Views whose receiver has no radio
    // devices keep the fixed band and leave it alone.
    virtual void setDialScale(int /*maximum*/, int /*arrowStep*/, int /*pageStep*/,
                              int /*position*/) {}
    virtual void showDialReadout(int percent, int kilohertz) = 0;
    virtual int editorSlot() const = 0;
    virtual void setEditorSlot(int slot) = 0;
    virtual std::string nameBoxText() const = 0;
    virtual void setNameBoxText(const std::string& text) = 0;
    // The Stereo or the Mono button shown down, without running its click.
    virtual void showStereo(bool stereo) = 0;

    // Tray. The mute mark and the playing (0) or muted (1) picture go together.
    virtual void showMuted(bool muted) = 0;
    virtual void showTrayPicture(int picture) = 0;
    virtual void showTrayHint(const std::string& text) = 0;
    virtual void showStationItem(int slot, const std::string& caption, bool visible) = 0;

    // The Linux radio device family (views without it leave these alone). The devices present,
    // for the port choice while that family is chosen, listed afresh each time.
    virtual void showRadioDevices(const std::vector<RadioDeviceEntry>& /*devices*/) {}
    // What the name box offers while it is empty (the station's RDS name; empty: nothing).
    virtual void showNameSuggestion(const std::string& /*name*/) {}
    // The station's RDS beside the editor, as it arrives (empty: none yet); none: the card is
    // no radio device.
    virtual void showStationRds(const std::optional<StationRds>& /*rds*/) {}
    // The current-station mark on the item of `slot`, or on none for 0.
    virtual void markStationItem(int slot) = 0;

    // Sound. The Record item's mark; the Sleep choice (0 off, else minutes); a message about
    // the sound (a device gone, a full disk, why a recording cannot start).
    virtual void showRecording(bool /*recording*/) {}
    // What the automatic sound source finds for the card chosen (automaticSourceText).
    virtual void showAutomaticSource(const std::string& /*text*/) {}
    // While a recording runs, "Recording 12:34 into NAME", a new text each second; empty once
    // it has ended.
    virtual void showRecordingLine(const std::string& /*line*/) {}
    virtual void showSleep(int /*minutes*/) {}
    virtual void showSoundMessage(const std::string& /*text*/) {}
    // The signal meter (a radio device's): whether the window shows it now, and what it reads;
    // none: no reading (an ISA card, or the device cannot be read).
    virtual bool signalMeterShown() const { return false; }
    virtual void showSignal(std::optional<SignalReading> /*reading*/) {}
    // What a find-all pass found and where it went among the presets.
    virtual void showStationsFound(const std::string& /*summary*/) {}
};

}  // namespace kelvari
