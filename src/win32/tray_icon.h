#pragma once
// The notification-area icon: its seven pictures and hint, added again when the shell restarts
// (the TaskbarCreated broadcast) or first starts, and its clicks: a left click once (the release
// that ends a double click is none), the right button's release for the menu.
#include <windows.h>

#include <array>
#include <functional>
#include <string>

#include "win32/pictures.h"

namespace kelvari::win32 {

class TrayIcon {
  public:
    // Messages go to `window`, which passes them to handle().
    TrayIcon(HWND window, std::function<void()> clicked, std::function<void()> menuRequested);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    void showPicture(int picture);
    void showHint(const std::string& text);
    // Into the notification area from now on; false while there is none yet (it is added when
    // the taskbar comes).
    bool show();
    void remove();
    bool inNotificationArea() const { return added_; }
    int picture() const { return picture_; }

    // The window's messages: true when the message was the icon's.
    bool handle(UINT message, WPARAM wParam, LPARAM lParam);

    static constexpr UINT kCallbackMessage = WM_APP + 1;

  private:
    bool add();

    HWND window_;
    std::function<void()> clicked_;
    std::function<void()> menuRequested_;
    UINT taskbarCreated_;
    std::array<HICON, kTrayPictureCount> icons_{};
    NOTIFYICONDATAW data_{};
    int picture_ = 0;
    bool wanted_ = false;
    bool added_ = false;
    bool doubleClicked_ = false;
};

}  // namespace kelvari::win32
