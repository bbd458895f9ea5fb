// Test helper for the Windows program under Wine (tray_program.sh runs it on its desktop):
// opens the tray's drawn menu, and while it is open asks the menu itself for its default item,
// which must be Properties, and draws that item, whose caption must carry more ink than the
// same caption in the regular face (it is bold). Ends with 0 when both hold, else says why.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "win32/tray_menu.h"

namespace {

using kelvari::win32::TrayMenu;

TrayMenu* menu = nullptr;
int failures = 0;
bool checked = false;

// The captions start here, after the strip and the pictures' column.
constexpr int kCaptionLeft = TrayMenu::kLeftMargin + 2 + TrayMenu::kPictureBox + 4;

// How dark what `paint` draws on a menu-coloured 200 x 24 ground is right of the pictures'
// column.
template <typename Paint>
int ink(Paint paint) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -24, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 200, 24};
    FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
    paint(dc, all);
    GdiFlush();
    int dark = 0;
    for (int i = 0; i < 200 * 24; ++i) {
        if (i % 200 < kCaptionLeft) continue;
        const unsigned p = static_cast<unsigned*>(bits)[i];
        dark += 3 * 255 - int(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return dark;
}

void checkOpenMenu() {
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (!popup) return;  // not open yet: the next tick
    checked = true;
    const auto shown = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    const UINT byDefault = shown ? GetMenuDefaultItem(shown, FALSE, 0) : UINT(-1);
    if (byDefault != TrayMenu::kProperties) {
        std::printf("menu_default: the default item is %d, not Properties (%d)\n", int(byDefault),
                    int(TrayMenu::kProperties));
        ++failures;
    }
    // The items' data are their places; Properties is the one whose command it is.
    const int count = shown ? GetMenuItemCount(shown) : 0;
    for (int i = 0; i < count; ++i) {
        if (GetMenuItemID(shown, i) != TrayMenu::kProperties) continue;
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_DATA;
        GetMenuItemInfoW(shown, UINT(i), TRUE, &item);
        const int drawn = ink([&](HDC dc, RECT r) {
            DRAWITEMSTRUCT d{};
            d.CtlType = ODT_MENU;
            d.itemID = TrayMenu::kProperties;
            d.hDC = dc;
            d.rcItem = r;
            d.itemData = item.dwItemData;
            menu->draw(d);
        });
        const int regular = ink([](HDC dc, RECT r) {
            HFONT face = CreateFontW(13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
            HGDIOBJ old = SelectObject(dc, face);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
            r.left = kCaptionLeft;
            DrawTextW(dc, L"P&roperties...", -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
            SelectObject(dc, old);
            DeleteObject(face);
        });
        if (drawn <= regular) {
            std::printf(
                "menu_default: Properties is drawn with ink %d, the regular face with %d:"
                " not bold\n",
                drawn, regular);
            ++failures;
        }
    }
    EndMenu();
}

LRESULT CALLBACK ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MEASUREITEM:
            if (menu->measure(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
            break;
        case WM_DRAWITEM:
            if (menu->draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
            break;
        case WM_TIMER:
            if (!checked) checkOpenMenu();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ownerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"MenuDefaultOwner";
    RegisterClassW(&wc);
    HWND owner = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    TrayMenu trayMenu;
    menu = &trayMenu;
    trayMenu.showStationItem(1, "Radio One", true);
    trayMenu.markStationItem(1);
    SetTimer(owner, 1, 100, nullptr);
    const UINT chosen = trayMenu.popUp(owner, POINT{200, 200});
    DestroyWindow(owner);
    if (!checked) {
        std::printf("menu_default: the menu never opened\n");
        return 1;
    }
    if (chosen != TrayMenu::kNone) {
        std::printf("menu_default: closing the menu chose item %u\n", chosen);
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
