#pragma once
// The main window: the shaped background with the version and the close picture, the three
// panel pictures that switch between the panels, and the panels themselves. It shows the
// receiver's view through its panels; the receiver holds every sequence.
//
// A program that stays in the tray never needs the window's controls, pictures or fonts: they
// are made when the window is first shown (or first asked for). Until then the window keeps
// what its controls would show, and its dial, volume slider and slot number behave as their
// widgets do.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/receiver/receiver.h"
#include "core/tuning.h"
#include "platform/ports/port_access_check.h"

class QLabel;
class QTimer;

namespace kelvari {

class ClosePicture;
class InformationPanel;
class PictureButton;
class PropertiesPanel;
class SoundPanel;
class StationEditor;
class Tray;
class WindowShaper;

// What the window needs besides its receiver (whose deps give the sound devices and the music
// folder); the program passes the real ones, tests their stand-ins.
struct WindowDeps {
    // The port rights the process holds; programs the window starts give them back first.
    PortAccessGrant portGrant{};
    // Where the handlers' store errors go (empty: a message box left open while the program
    // goes on).
    MessageSink errorBox{};
};

class MainWindow : public QWidget, public ReceiverView {
    Q_OBJECT
  public:
    // The window as a view of receiver, which the entry attaches and starts; the tray and both
    // ticks exist from here on.
    explicit MainWindow(Receiver& receiver, WindowDeps deps = {}, QWidget* owner = nullptr);
    ~MainWindow() override;

    Receiver& receiver() { return receiver_; }

    // The panel a picture stands for is shown, with the other two pictures.
    void showInformationPanel();
    void showPropertiesPanel();
    void showEditorPanel();
    void showSoundPanel();

    // The window's parts; asking for one makes them all.
    InformationPanel* information() { return built().information_; }
    PropertiesPanel* properties() { return built().properties_; }
    StationEditor* editor() { return built().editor_; }
    SoundPanel* soundPanel() { return built().soundPanel_; }
    PictureButton* soundPicture() { return built().soundPicture_; }
    QWidget* background() { return built().background_; }
    QLabel* versionLabel() { return built().versionLabel_; }
    ClosePicture* closePicture() { return built().closePicture_; }
    PictureButton* aboutPicture() { return built().aboutPicture_; }
    PictureButton* configurationPicture() { return built().configurationPicture_; }
    PictureButton* broadcastingPicture() { return built().broadcastingPicture_; }
    WindowShaper* shaper() { return built().shaper_; }
    bool isBuilt() const { return built_; }
    // The tray and the scan's 700 ms tick exist from the start.
    Tray* tray() const { return tray_; }
    QTimer* scanTimer() const { return scanTimer_; }
    void setVisible(bool visible) override;
    // Cuts the window to the background's outline (done before it is first shown, and again
    // whenever it becomes active).
    void applyShape();

    // ReceiverView.
    void setDialPosition(int position) override;
    void setScanButtonsEnabled(bool enabled) override;
    void showWindow() override;
    void hideWindow() override;
    void runLater(std::function<void()> action) override;
    void stopTicks() override;
    void finishExit() override;
    void showError(const std::string& text) override;
    void showSystemLine(const std::string& text) override;
    PropertiesShown propertiesShown() const override;
    void showProperties(const PropertiesShown& shown) override;
    void setVolumePosition(int position) override;
    void showVolumePercent(int percent) override;
    int dialPosition() const override;
    void setDialScale(int maximum, int arrowStep, int pageStep, int position) override;
    void showDialReadout(int percent, int kilohertz) override;
    int editorSlot() const override;
    void setEditorSlot(int slot) override;
    std::string nameBoxText() const override;
    void setNameBoxText(const std::string& text) override;
    void showStereo(bool stereo) override;
    void showMuted(bool muted) override;
    void showTrayPicture(int picture) override;
    void showTrayHint(const std::string& text) override;
    void showStationItem(int slot, const std::string& caption, bool visible) override;
    void showRadioDevices(const std::vector<RadioDeviceEntry>& devices) override;
    void showNameSuggestion(const std::string& name) override;
    void showStationRds(const std::optional<StationRds>& rds) override;
    void markStationItem(int slot) override;
    void showRecording(bool recording) override;
    void showRecordingLine(const std::string& line) override;
    void showAutomaticSource(const std::string& text) override;
    void showSleep(int minutes) override;
    void showSoundMessage(const std::string& text) override;
    void showStationsFound(const std::string& summary) override;
    bool signalMeterShown() const override;
    void showSignal(std::optional<SignalReading> reading) override;

  signals:
    // The exit path is through and the window closed: the program may end.
    void exitFinished();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    MainWindow& built();
    void build();
    // Where the user left the window, kept over a hide where the desktop would place it anew.
    void keepPlace();
    void restorePlace();
    void switchPanel(QWidget* picture);

    // What the controls show while they are not made yet, as they start out.
    struct NotBuilt {
        std::string systemLine;
        PropertiesShown properties;
        int volume = 0;
        int volumePercent = 0;
        int dial = 0;
        int dialMax = kDialMax;
        int dialArrowStep = 50;
        int dialPageStep = 100;
        int dialPercent = 0;
        std::optional<int> readoutKhz;  // the frequency box starts empty
        int slot = 1;
        std::string nameBox;
        std::string nameSuggestion;
        std::optional<StationRds> stationRds;
        std::vector<RadioDeviceEntry> radioDevices;
        bool stereo = true;
        bool scanButtonsEnabled = true;
        std::string recordingLine;
        std::string automaticSource;
    };

    Receiver& receiver_;
    WindowDeps deps_;
    Tray* tray_;
    QTimer* scanTimer_;
    bool built_ = false;
    NotBuilt notBuilt_;
    QWidget* background_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    ClosePicture* closePicture_ = nullptr;
    PictureButton* aboutPicture_ = nullptr;
    PictureButton* configurationPicture_ = nullptr;
    PictureButton* broadcastingPicture_ = nullptr;
    PictureButton* soundPicture_ = nullptr;
    InformationPanel* information_ = nullptr;
    PropertiesPanel* properties_ = nullptr;
    StationEditor* editor_ = nullptr;
    SoundPanel* soundPanel_ = nullptr;
    WindowShaper* shaper_ = nullptr;
    bool shaped_ = false;
    std::optional<QPoint> keptPlace_;
};

}  // namespace kelvari
