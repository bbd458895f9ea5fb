#pragma once
// The main window: the shaped background with the version and the close picture, the three
// panel pictures that switch between the panels, and the panels themselves. It shows the
// receiver's view through its panels; the receiver holds every sequence.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "core/receiver.h"
#include "platform/port_access_check.h"

class QLabel;

namespace kelvari {

class ClosePicture;
class InformationPanel;
class PictureButton;
class PropertiesPanel;
class StationEditor;
class Tray;
class WindowShaper;

// What the window works with; the program passes the real ones, tests their stand-ins.
struct WindowDeps {
    CardDispatch& dispatch;
    SettingsStore& store;
    // The start-up port-access check; shows "Access error" through the sink when it must.
    std::function<void(const MessageSink&)> checkPortAccess;
    // The information panel's system line.
    std::string systemLine;
    // Where the access message and the handlers' store errors go (null: a message box).
    MessageSink accessMessage;
    MessageSink errorBox;
    // The scan's waits and thread (null: the real 10 ms sleeps and a real thread).
    ScanTiming* scanTiming = nullptr;
    ScanThreadStarter* scanThreadStarter = nullptr;
    // The port rights the process holds; programs the window starts give them back first.
    PortAccessGrant portGrant{};
};

class MainWindow : public QWidget, public ReceiverView {
    Q_OBJECT
  public:
    // Builds the panels and runs the receiver's start-up. A store error during it escapes
    // (SettingsError); the entry shows it and ends the program.
    explicit MainWindow(WindowDeps deps, QWidget* owner = nullptr);
    ~MainWindow() override;

    Receiver& receiver() { return *receiver_; }

    // The panel a picture stands for is shown, with the other two pictures.
    void showInformationPanel();
    void showPropertiesPanel();
    void showEditorPanel();

    InformationPanel* information() const { return information_; }
    PropertiesPanel* properties() const { return properties_; }
    StationEditor* editor() const { return editor_; }
    Tray* tray() const { return tray_; }
    QWidget* background() const { return background_; }
    QLabel* versionLabel() const { return versionLabel_; }
    ClosePicture* closePicture() const { return closePicture_; }
    PictureButton* aboutPicture() const { return aboutPicture_; }
    PictureButton* configurationPicture() const { return configurationPicture_; }
    PictureButton* broadcastingPicture() const { return broadcastingPicture_; }
    WindowShaper* shaper() const { return shaper_; }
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
    void markStationItem(int slot) override;

  signals:
    // The exit path is through and the window closed: the program may end.
    void exitFinished();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void switchPanel(QWidget* picture);

    WindowDeps deps_;
    std::unique_ptr<Receiver> receiver_;
    QWidget* background_;
    QLabel* versionLabel_;
    ClosePicture* closePicture_;
    PictureButton* aboutPicture_;
    PictureButton* configurationPicture_;
    PictureButton* broadcastingPicture_;
    InformationPanel* information_;
    PropertiesPanel* properties_;
    StationEditor* editor_;
    Tray* tray_;
    WindowShaper* shaper_;
    bool shaped_ = false;
};

}  // namespace kelvari
