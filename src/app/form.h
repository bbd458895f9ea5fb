#pragma once
// The main window: every control of the program under its own name, the start-up sequence in
// the constructor, and the handlers of the tuning controls, the station editor and the exit.
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tray_menu.h"
#include "core/dispatch.h"
#include "core/scan.h"
#include "platform/port_access_check.h"
#include "platform/settings_store.h"
#include "stations/station_table.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QShortcut;
class QTimer;
class QToolButton;

namespace kelvari {

class ClosePicture;
class FlatProgress;
class LinkLauncher;
class PictureButton;
class RadioGroup;
class StatusIcon;
class TrayFallback;
class UpDown;
class WinScrollBar;
class WindowShaper;

// What the window works with; the program passes the real ones, tests their stand-ins.
struct FormDeps {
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

class TForm1 : public QWidget, public ScanWindow {
    Q_OBJECT
  public:
    // Builds the controls and runs the start-up sequence. A store error during it escapes
    // (SettingsError); the entry shows it and ends the program.
    explicit TForm1(FormDeps deps, QWidget* owner = nullptr);
    ~TForm1() override;

    RadioState& state() { return dispatch_.state(); }
    CardDispatch& dispatch() { return dispatch_; }
    StationTable& stations() { return stations_; }
    // False until the constructor has returned: tray clicks, menu choices and exit requests
    // that arrive while the start-up message box is open wait until then.
    bool startupComplete() const { return startupComplete_; }
    void afterStartup(std::function<void()> action);

    // The mute mark (Mute1's Checked) and the tray picture, set together.
    bool Mute1Checked() const;
    void showPlaying();
    void showMuted();

    // What the scan needs of the window.
    void setDialPosition(int position) override;
    void setScanButtonsEnabled(bool enabled) override;
    StationScan& scan() { return *scan_; }

    // Tuning controls.
    void ScrollBar1Change();
    void StereoBClick();
    void MonoBClick();
    void TurnRadioOnOff();
    void ScrollBar2Change();
    void MakeFMChanges();

    // Station presets.
    void LoadStationTable(SettingsKey& key);
    void SetFreqS();
    void AssignN();
    void ClearN();
    void SetN();
    void NClick(int slot);
    void Edit4Change();
    void SaveClick();
    void DeleteClick();
    void ShowCurrentStation();

    // The scan.
    void Button1Click();
    void Button3Click();
    void Timer2Timer();
    void StopScan();

    // Tray.
    void Timer1Timer();
    void StatusIcon1Click();
    void TurnOFF1Click();
    void About1Click();
    // Puts the icon in the notification area, once the start-up is through; where there is
    // none, the window is shown instead until one appears.
    void showTrayIcon();

    // Exit: stop the scan, then close; closing runs FormClose and then exitFinished.
    void Close1Click();
    void FormClose();

    // The station item of a slot (N1 to N20).
    QAction* stationItem(int slot) const { return N_.at(size_t(slot - 1)); }

    // Controls, under the names the handlers use.
    QWidget* Image1;
    QLabel* Label9;
    // Image2 and its pressed look Image3 in one widget: isPressed() is Image3 shown.
    ClosePicture* Image2;
    PictureButton* Image9;
    PictureButton* Image13;
    PictureButton* Image14;
    QWidget* Panel1;
    QWidget* Panel2;
    QWidget* Panel3;
    QWidget* Panel4;

    QLabel* Label2;
    QLabel* Label4;
    QLabel* Label30;
    QLabel* Label31;
    QLabel* Label32;
    QLabel* Label33;

    RadioGroup* RadioGroup2;
    RadioGroup* RadioGroup3;
    QGroupBox* GroupBox1;
    WinScrollBar* ScrollBar2;
    FlatProgress* Progress2;
    QGroupBox* GroupBox2;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox3;
    RadioGroup* RadioGroup1;

    QLineEdit* Edit4;
    UpDown* UpDown2;
    QLineEdit* Edit3;
    QLineEdit* Edit2;
    QToolButton* StereoB;
    QToolButton* MonoB;
    FlatProgress* Progress1;
    WinScrollBar* ScrollBar1;
    QPushButton* Button1;
    QPushButton* Button3;
    QPushButton* Save;
    QPushButton* Delete;
    QShortcut* cancelShortcut;

    QTimer* Timer1;
    QTimer* Timer2;
    StatusIcon* StatusIcon1;
    kelvari::TrayMenu* TrayMenu;
    QAction* N21;
    QAction* Mute1;
    QAction* Properties1;
    QAction* N22;
    QAction* Exit1;
    TrayFallback* trayFallback = nullptr;

    // The window itself: the panels, the apply, the choices' exit handlers, the links.
    void Image9Click();
    void Image13Click();
    void Image14Click();
    void BitOkClick();
    void RadioGroup2Exit();
    void RadioGroup3Exit();
    void Label31Click();
    void Label33Click();
    void FormCreate();
    void FormActivate();
    WindowShaper* FormShaper1;
    LinkLauncher* MailUrl;

  signals:
    // The window has closed and FormClose has run: the program may end.
    void exitFinished();
    // The mute mark, the tuning, the volume or the stations shown changed (for the players).
    void shownChanged();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void buildWindow();
    void buildInformationPanel();
    void buildPropertiesPanel();
    void buildStationEditor();
    void buildTrayMenu();
    void connectHandlers();
    void connectWindowHandlers();
    // Shows the panels of a panel picture, the other two pictures, and hides the picture.
    void switchPanel(QWidget* picture);
    void runStartup();

    // Runs a settings group; a store error is shown and ends only the calling handler.
    bool settingsGroup(const std::function<void(SettingsKey&)>& group);
    void showError(const std::string& text);
    void putStereoButtons(bool stereo);
    int editorSlot() const;

    FormDeps deps_;
    CardDispatch& dispatch_;
    StationTable stations_;
    std::unique_ptr<StationScan> scan_;
    std::array<QAction*, StationTable::kSlots> N_{};
    bool startupComplete_ = false;
    std::vector<std::function<void()>> waiting_;
    bool closed_ = false;
};

}  // namespace kelvari
