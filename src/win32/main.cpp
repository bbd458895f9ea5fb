// The Windows program's entry: one program per user (a later start hands its command line to
// the running one), port access, the bus, then the receiver with the window as its view.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/dispatch.h"
#include "core/player_control.h"
#include "core/receiver/receiver.h"
#include "core/receiver/receiver_player.h"
#include "platform/ports/port_access_check.h"
#include "platform/ports/port_access_check_win32.h"
#include "platform/ports/program_ports.h"
#include "platform/project_info.h"
#include "platform/settings/setting_names.h"
#include "platform/settings/settings_store.h"
#include "platform/system/system_line.h"
#include "win32/instance.h"
#include "win32/main_window.h"
#include "win32/program_line.h"
#include "win32/text.h"

namespace {

using namespace kelvari;
using namespace kelvari::win32;
using kelvari::ReceiverPlayer;

// A window program has no console of its own: it writes to the one it was started from, and
// shows a box when there is none.
void say(bool error, const std::string& text) {
    HANDLE out = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (!out || out == INVALID_HANDLE_VALUE) {
        using Attach = BOOL(WINAPI*)(DWORD);
        // Windows XP on; older systems have no console to reach.
        const auto attach = reinterpret_cast<Attach>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "AttachConsole")));
        if (attach && attach(DWORD(-1)))
            out = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    }
    if (out && out != INVALID_HANDLE_VALUE) {
        std::string lines;
        for (char c : text) {
            if (c == '\n') lines += '\r';
            lines += c;
        }
        DWORD written = 0;
        if (WriteFile(out, lines.data(), DWORD(lines.size()), &written, nullptr)) return;
    }
    MessageBoxA(nullptr, text.c_str(), kProductName, MB_OK | (error ? MB_ICONERROR : 0));
}

std::vector<std::string> commandLineArguments() {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> out;
    for (int i = 1; i < count; ++i) out.push_back(narrow(args[i]));
    LocalFree(args);
    return out;
}

std::string currentFolder() {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    return length > 0 && length < MAX_PATH ? narrow(folder) : std::string();
}

int run(HINSTANCE instance) {
    std::vector<std::string> commandLine = commandLineArguments();
    ProgramLine options;
    if (const std::string error = parseWindowsLine(commandLine, currentFolder(), options);
        !error.empty()) {
        say(true, "kelvari: " + error + "\n" + windowsUsage());
        return 2;
    }
    if (options.help) {
        say(false, windowsUsage());
        return 0;
    }
    // One program per user: a later start hands its command line to the running one.
    std::unique_ptr<InstanceHolder> holder = InstanceHolder::claim();
    if (!holder) {
        if (const auto answer = handOver(commandLine)) {
            if (!answer->message.empty())
                say(answer->status != 0, "kelvari: " + answer->message + "\n");
            return answer->status;
        }
        // It ended meanwhile: try once more.
        holder = InstanceHolder::claim();
        if (!holder) {
            say(true, "kelvari: another Kelvari is starting or ending; try again\n");
            return 1;
        }
    }
    if (!options.commands.empty()) {
        say(true, "Kelvari is not running\n");
        return 1;
    }

    std::unique_ptr<SettingsStore> store = makePlatformSettingsStore();
    PortAccessGrant grant;
    grant.missing = "the simulated card was chosen";
    if (!options.simulate) {
        // The stored port may lie outside the table; once port access is had it may be reached.
        std::optional<uint16_t> storedPort;
        try {
            auto key = store->openKey();
            if (key->ValueExists(kFMRadioPort))
                storedPort = uint16_t(key->ReadInteger(kFMRadioPort));
        } catch (const SettingsError&) {
            // Start-up reads the value again and shows its error.
        }
        grant = acquirePortAccess(storedPort);
    }

    MainWindow window(instance);
    RadioState state;
    std::unique_ptr<ProgramPorts> ports;
    try {
        // Told inside a card operation: shown once it is through.
        ports = std::make_unique<ProgramPorts>(
            state.Card, state.Port, grant, options.simulate, options.portLog,
            ProgramPorts::ClaimReports{
                [&window](const std::string& why) { window.showError(cardInUseText(why)); },
                [&window](const std::string& what) { window.showError(claimSentence(what)); }});
    } catch (const std::exception& e) {
        say(true, std::string("kelvari: ") + e.what() + "\n");
        return 1;
    }
    const bool hardwarePorts = ports->reachesHardware();
    PortAccess io(&ports->bus());
    CardDispatch dispatch(state, io);

    ReceiverDeps deps{dispatch, *store, {}, showMessageBox, systemLine(hardwarePorts)};
    if (!options.simulate)
        deps.checkPortAccess = [&grant] { CheckPortAccess(grant, showMessageBox); };
    deps.postFromAnyThread = [&window](std::function<void()> report) {
        window.postFromAnyThread(std::move(report));
    };
    // The entry owns the receiver; the window is its view.
    Receiver receiver(std::move(deps));
    receiver.attachView(window);
    window.attach(receiver);
    ReceiverPlayer player(receiver);
    holder->serve([&player](const std::vector<std::string>& line) {
        ProgramLine asked;
        if (std::string error = parseHandedLine(line, asked); !error.empty())
            return Answer{2, error};
        const CommandOutcome outcome = runRemoteCommands(asked.commands, player);
        return Answer{outcome.status, outcome.message};
    });
    try {
        receiver.start();
    } catch (const std::exception& e) {
        MessageBoxA(nullptr, e.what(), kProductName, MB_OK | MB_ICONERROR);
        return 1;
    }
    // The icon shows once start-up has set its picture and hint.
    window.showTrayIcon();
    // For screenshots and manual checks: the window shown right away, as Properties would.
    if (const char* show = std::getenv("KELVARI_SHOW_WINDOW"); show && std::string(show) == "1")
        receiver.showWindow();

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab and the arrow keys among the panels' controls (only keys: the ticks pass by).
        if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST &&
            IsDialogMessageW(window.handle(), &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    try {
        return run(instance);
    } catch (const std::exception& e) {
        MessageBoxA(nullptr, e.what(), kProductName, MB_OK | MB_ICONERROR);
        return 1;
    }
}
