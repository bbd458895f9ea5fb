// Test helper for the Windows program under Wine: acts as a shell that restarts. It takes the
// program's notification icon away (as a shell that ends does), waits, then broadcasts
// TaskbarCreated as a new shell does; the program must put its icon back by itself.
//
//   shell_restart.exe REMOVED_MARK   (REMOVED_MARK: a file written once the icon is gone, after
//                                     which the helper waits for the file to be removed)
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shell_restart REMOVED_MARK\n");
        return 2;
    }
    HWND program = FindWindowW(L"KelvariWindow", nullptr);
    if (!program) {
        std::fprintf(stderr, "shell_restart: no Kelvari window\n");
        return 1;
    }
    NOTIFYICONDATAW icon{};
    icon.cbSize = NOTIFYICONDATAW_V1_SIZE;
    icon.hWnd = program;
    icon.uID = 1;
    if (!Shell_NotifyIconW(NIM_DELETE, &icon)) {
        std::fprintf(stderr, "shell_restart: the icon was not there\n");
        return 1;
    }
    if (FILE* mark = std::fopen(argv[1], "w")) std::fclose(mark);
    // The test looks at the empty tray meanwhile.
    for (int i = 0; i < 300 && GetFileAttributesA(argv[1]) != INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0,
                        SMTO_ABORTIFHUNG, 5000, &result);
    return 0;
}
