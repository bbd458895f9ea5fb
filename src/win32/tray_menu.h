#pragma once
// The tray's owner-drawn menu: the stored stations, Mute, Properties (the default item, in bold)
// and Exit, with a gradient strip down the left bearing the product name upwards, the small
// pictures (cross, check mark, wrench, loudspeaker) and a checked item's picture pressed in.
// Made anew at each right click from what the receiver last showed.
#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "stations/station_table.h"
#include "win32/pictures.h"

namespace kelvari::win32 {

class TrayMenu {
  public:
    // The items' roles, as their command numbers carry them.
    enum Command : UINT {
        kNone = 0,
        kFirstStation = 100,  // 100 + slot - 1
        kMute = 200,
        kProperties = 201,
        kExit = 202,
    };
    static constexpr int kLeftMargin = 20;
    static constexpr int kMinTextOffset = 12;
    static constexpr int kPictureBox = 14;

    TrayMenu();
    ~TrayMenu();
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    void showStationItem(int slot, const std::string& caption, bool visible);
    void markStationItem(int slot);
    void showMuted(bool muted) { muted_ = muted; }
    bool muteMarked() const { return muted_; }

    // Opens at the pointer for `owner` (brought to the front first) and returns the command
    // chosen, kNone when dismissed. owner passes WM_MEASUREITEM and WM_DRAWITEM here meanwhile.
    UINT popUp(HWND owner, POINT at);
    bool isOpen() const { return menu_ != nullptr; }
    bool measure(MEASUREITEMSTRUCT& item);
    bool draw(const DRAWITEMSTRUCT& item);

  private:
    struct Item {
        UINT command = kNone;  // kNone: a separator
        std::wstring caption;
        int cell = -1;  // the menu picture, or none
        bool checked = false;
        bool isDefault = false;
        int height = 0;
        int top = 0;  // from the menu's first item
    };
    void make();
    void paintMargin(HDC dc, const Item& item, const RECT& itemRect);

    std::array<std::string, StationTable::kSlots> captions_;
    std::array<bool, StationTable::kSlots> visible_{};
    int markedSlot_ = 0;
    bool muted_ = false;
    Picture cells_;
    HFONT font_ = nullptr, boldFont_ = nullptr, marginFont_ = nullptr;
    bool boldDrawn_ = true;  // the bold font has a bold cut
    HMENU menu_ = nullptr;
    std::vector<Item> items_;
    int totalHeight_ = 0;
};

}  // namespace kelvari::win32
