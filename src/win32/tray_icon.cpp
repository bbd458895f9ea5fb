#include "win32/tray_icon.h"

#include <shellapi.h>

#include <utility>

#include "win32/text.h"

namespace kelvari::win32 {

TrayIcon::TrayIcon(HWND window, std::function<void()> clicked, std::function<void()> menuRequested)
    : window_(window),
      clicked_(std::move(clicked)),
      menuRequested_(std::move(menuRequested)),
      taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {
    for (int i = 0; i < kTrayPictureCount; ++i)
        icons_[size_t(i)] = Picture(kFirstTrayPicture + i).makeIcon();
    // The size of the oldest shell's record: every shell from the 95 family on takes it.
    data_.cbSize = NOTIFYICONDATAW_V1_SIZE;
    data_.hWnd = window_;
    data_.uID = 1;
    data_.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    data_.uCallbackMessage = kCallbackMessage;
    data_.hIcon = icons_[0];
    lstrcpynW(data_.szTip, L"Kelvari", 64);
}

TrayIcon::~TrayIcon() {
    remove();
    for (HICON icon : icons_)
        if (icon) DestroyIcon(icon);
}

bool TrayIcon::add() {
    added_ = Shell_NotifyIconW(NIM_ADD, &data_) != FALSE;
    return added_;
}

bool TrayIcon::show() {
    wanted_ = true;
    return added_ || add();
}

void TrayIcon::remove() {
    wanted_ = false;
    if (added_) Shell_NotifyIconW(NIM_DELETE, &data_);
    added_ = false;
}

void TrayIcon::showPicture(int picture) {
    if (picture < 0 || picture >= kTrayPictureCount) return;
    // Every tick sets it, also when unchanged; the shell is asked only for a new one.
    if (picture == picture_ && data_.hIcon == icons_[size_t(picture)]) return;
    picture_ = picture;
    data_.hIcon = icons_[size_t(picture)];
    if (!added_) return;
    NOTIFYICONDATAW change = data_;
    change.uFlags = NIF_ICON;
    if (!Shell_NotifyIconW(NIM_MODIFY, &change)) added_ = false;
}

void TrayIcon::showHint(const std::string& text) {
    // The oldest record holds 63 characters and the end.
    wchar_t tip[64];
    lstrcpynW(tip, widen(text).c_str(), 64);
    if (lstrcmpW(tip, data_.szTip) == 0) return;
    lstrcpynW(data_.szTip, tip, 64);
    if (!added_) return;
    NOTIFYICONDATAW change = data_;
    change.uFlags = NIF_TIP;
    Shell_NotifyIconW(NIM_MODIFY, &change);
}

bool TrayIcon::handle(UINT message, WPARAM, LPARAM lParam) {
    if (message == taskbarCreated_) {
        // A new shell (restarted, or the first one to come): the icon goes in again.
        added_ = false;
        if (wanted_) add();
        return true;
    }
    if (message != kCallbackMessage) return false;
    switch (LOWORD(lParam)) {
        case WM_LBUTTONDBLCLK:
            // Its release is not a click: a double click toggles once.
            doubleClicked_ = true;
            break;
        case WM_LBUTTONUP:
            if (std::exchange(doubleClicked_, false)) break;
            if (clicked_) clicked_();
            break;
        case WM_RBUTTONUP:
            if (menuRequested_) menuRequested_();
            break;
        default:
            break;
    }
    return true;
}

}  // namespace kelvari::win32
