// The benchmark's other side (scripts/win32-tray-benchmark): the least a Win32 tray program is,
// a hidden window with one notification icon and the same 10 ms timer, and nothing else. With
// --animate it also changes its icon as the tray animation does: three pictures in turn, a new
// one every tenth tick, over a cycle of 31 ticks.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace {

NOTIFYICONDATAW icon{};
HICON pictures[3]{};
bool animate = false;
int counter = 0, shown = 0;

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER: {
            if (!animate) return 0;
            if (++counter > 30) counter = 0;
            const int picture = counter <= 9 ? 0 : counter <= 19 ? 1 : counter <= 29 ? 2 : shown;
            if (picture == shown) return 0;
            shown = picture;
            NOTIFYICONDATAW change = icon;
            change.uFlags = NIF_ICON;
            change.hIcon = pictures[picture];
            Shell_NotifyIconW(NIM_MODIFY, &change);
            return 0;
        }
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            Shell_NotifyIconW(NIM_DELETE, &icon);
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

HICON squareIcon(COLORREF colour) {
    HDC screen = GetDC(nullptr);
    HBITMAP bits = CreateCompatibleBitmap(screen, 16, 16);
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bits);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all{0, 0, 16, 16};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    ICONINFO info{TRUE, 0, 0, mask, bits};
    HICON made = CreateIconIndirect(&info);
    DeleteObject(bits);
    DeleteObject(mask);
    return made;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    animate = lstrcmpA(commandLine, "--animate") == 0;
    const COLORREF colours[3] = {RGB(160, 0, 0), RGB(0, 160, 0), RGB(0, 0, 160)};
    for (int i = 0; i < 3; ++i) pictures[i] = squareIcon(colours[i]);
    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"BareTray";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, L"BareTray", L"Bare tray", WS_POPUP, 0, 0, 10,
                                  10, nullptr, nullptr, instance, nullptr);
    icon.cbSize = NOTIFYICONDATAW_V1_SIZE;
    icon.hWnd = window;
    icon.uID = 1;
    icon.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    icon.uCallbackMessage = WM_APP + 1;
    icon.hIcon = pictures[0];
    lstrcpynW(icon.szTip, L"Bare tray", 64);
    Shell_NotifyIconW(NIM_ADD, &icon);
    SetTimer(window, 1, 10, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
