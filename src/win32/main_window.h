#pragma once
// The main window: borderless, cut to its background's outline (SetWindowRgn), centred, with
// the version text, the close picture, the three panel pictures and the panels (information,
// properties, station editor). It is the receiver's view: the tray icon and its menu, the
// 10 ms tray tick and the 700 ms scan tick live here too. The receiver holds every sequence;
// the entry creates it and hands it the window.
#include <windows.h>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/receiver/receiver_view.h"
#include "win32/pictures.h"
#include "win32/tray_icon.h"
#include "win32/tray_menu.h"

namespace kelvari {
class Receiver;
}

namespace kelvari::win32 {

class MainWindow : public ReceiverView {
  public:
    // Creates the window, hidden, with its controls and the tray icon (not yet shown).
    explicit MainWindow(HINSTANCE instance);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The receiver the controls run; the ticks start with it.
    void attach(Receiver& receiver);
    HWND handle() const { return window_; }
    TrayIcon& trayIcon() { return *tray_; }
    TrayMenu& trayMenu() { return menu_; }
    // Once the start-up is through: the icon goes into the notification area (or as soon as one
    // comes); meanwhile, and while there is none, the window is the way in.
    void showTrayIcon();
    // True once the exit path has closed the window.
    bool exited() const { return exited_; }

    // ReceiverView.
    void setDialPosition(int position) override;
    void setScanButtonsEnabled(bool enabled) override;
    void showWindow() override;
    void hideWindow() override;
    void runLater(std::function<void()> action) override;
    // Runs `action` on the window's thread, from any thread.
    void postFromAnyThread(std::function<void()> action);
    void stopTicks() override;
    void finishExit() override;
    void showError(const std::string& text) override;
    void showSystemLine(const std::string& text) override;
    PropertiesShown propertiesShown() const override;
    void showProperties(const PropertiesShown& shown) override;
    void setVolumePosition(int position) override;
    void showVolumePercent(int percent) override;
    int dialPosition() const override { return dial_; }
    void showDialReadout(int percent, int kilohertz) override;
    int editorSlot() const override { return slot_; }
    void setEditorSlot(int slot) override;
    std::string nameBoxText() const override;
    void setNameBoxText(const std::string& text) override;
    void showStereo(bool stereo) override;
    void showMuted(bool muted) override;
    void showTrayPicture(int picture) override;
    void showTrayHint(const std::string& text) override;
    void showStationItem(int slot, const std::string& caption, bool visible) override;
    void markStationItem(int slot) override;

    enum class Panel { Information, Properties, Editor };
    void showPanel(Panel panel);

  private:
    static LRESULT CALLBACK windowProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK panelProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    // The panels' controls send their notices here.
    LRESULT panelMessage(HWND panel, UINT message, WPARAM wParam, LPARAM lParam, bool& done);

    void build();
    void buildInformation();
    void buildProperties();
    void buildCardChoice(HWND properties);
    int cardIndexShown() const;
    void showCardIndex(int index);
    // In the given font, else the panels' font.
    int textWidth(HWND parent, const wchar_t* text, HFONT font = nullptr) const;
    // The panels' font where `fits` takes it, else the largest smaller Arial down to 11 px that
    // it takes, else that smallest one: the fonts standing in for the Windows ones may draw
    // wider than those the places were laid out for.
    HFONT fittingFont(const std::function<bool(HFONT)>& fits);
    // The buttons' captions in one font that fits them beside their marks within width.
    void fitCaptions(std::initializer_list<HWND> buttons, int width);
    void buildEditor();
    HWND makePanel(int x, int y, int w, int h);
    HWND label(HWND parent, const wchar_t* text, int x, int y, int w = 0, int h = 14);
    HWND button(HWND parent, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id);

    void paint(HDC dc);
    void paintBar(const DRAWITEMSTRUCT& item);
    void command(int id, int notice, HWND from);
    void scrolled(HWND bar, int request);
    void setDial(int position, bool fromUser);
    void setVolume(int position);
    void setSlot(int slot);
    void choiceFocusLeft();
    void trayMenuRequested();
    void openLink(bool mail);
    void pictureMouse(UINT message, POINT at);

    HINSTANCE instance_;
    HWND window_ = nullptr;
    Receiver* receiver_ = nullptr;
    std::unique_ptr<TrayIcon> tray_;
    TrayMenu menu_;
    Picture background_, about_, configuration_, broadcasting_, close_, closeDown_;
    HFONT panelFont_ = nullptr, versionFont_ = nullptr, linkFont_ = nullptr;
    std::vector<HFONT> smallerFonts_;  // made by fittingFont
    HBRUSH greyBrush_;
    Panel panel_ = Panel::Information;
    bool closePressed_ = false;
    bool closeTracking_ = false;
    bool exited_ = false;
    bool ticking_ = false;
    bool iconWanted_ = false;
    std::deque<std::function<void()>> later_;

    // Panels and their controls.
    HWND information_ = nullptr, properties_ = nullptr, editor_ = nullptr, editorButtons_ = nullptr;
    HWND systemLine_ = nullptr, homePageLink_ = nullptr, mailLink_ = nullptr;
    // The card choice: its buttons, or the drop-down list where they would not fit.
    std::vector<HWND> cardItems_;
    HWND cardList_ = nullptr;
    std::array<HWND, 6> portItems_{};
    std::array<HWND, 2> onExitItems_{};
    HWND tuneOnStartup_ = nullptr, frequencyInNames_ = nullptr, animateTray_ = nullptr;
    HWND volumeBar_ = nullptr, volumeSlider_ = nullptr;
    HWND slotBox_ = nullptr, slotArrows_ = nullptr, nameBox_ = nullptr, frequencyBox_ = nullptr;
    HWND stereoButton_ = nullptr, monoButton_ = nullptr;
    HWND dialBar_ = nullptr, dialSlider_ = nullptr, scanDown_ = nullptr, scanUp_ = nullptr;
    HWND saveButton_ = nullptr, deleteButton_ = nullptr;
    int dial_ = 0, volume_ = 0, slot_ = 1;
    int dialPercent_ = 0, volumePercent_ = 0;
    int cardShown_ = 0, portShown_ = 5;
    bool built_ = false;
    // What the controls show, kept while they are not made yet.
    struct Shown {
        std::string systemLine;
        PropertiesShown properties;
        std::string nameBox;
        std::string frequency;  // the box starts empty
        bool stereo = true;
        bool scanButtonsEnabled = true;
    } shown_;
};

}  // namespace kelvari::win32
