// The program entry: port access first, then the window, whose construction is the start-up.
#include <QApplication>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/artwork.h"
#include "app/exit_signals.h"
#include "app/form.h"
#include "app/message_boxes.h"
#include "core/settings.h"
#include "platform/hardware_bus.h"
#include "platform/port_access_check.h"
#include "platform/port_log_bus.h"
#include "platform/project_info.h"
#include "platform/simulated_card/simulated_card.h"
#include "platform/system_line.h"

namespace {

using namespace kelvari;

struct Options {
    bool simulate = false;
    std::optional<std::string> portLog;
    bool help = false;
    bool platformGiven = false;  // -platform or -display for Qt
};

const char* const kUsage =
    "Usage: kelvari [--simulate] [--port-log FILE]\n"
    "\n"
    "  --simulate        drive the built-in simulated card, never the real ports\n"
    "  --port-log FILE   write every port access to FILE, one line each\n"
    "  --help            show this text\n";

// Qt's options that take the next argument as their value.
bool takesQtValue(const std::string& option) {
    // clang-format off
    static const char* const names[] = {
        "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
        "-qwindowicon", "-qwindowtitle", "-session", "-display", "-geometry", "-style",
        "-stylesheet", "-name", "-title"};
    // clang-format on
    for (const char* name : names)
        if (option == name) return true;
    return false;
}

// Our own options; those with one dash (and their values) are left to Qt. Returns an error
// text, or empty.
std::string parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--simulate") {
            options.simulate = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--port-log") {
            if (i + 1 >= argc) return "--port-log needs a file name";
            options.portLog = argv[++i];
        } else if (arg.rfind("--port-log=", 0) == 0) {
            options.portLog = arg.substr(std::strlen("--port-log="));
        } else if (arg.rfind("--", 0) == 0) {
            return "unknown option " + arg;
        } else if (arg.size() > 1 && arg[0] == '-') {
            if (arg == "-platform" || arg == "-display" || arg.rfind("-platform=", 0) == 0 ||
                arg.rfind("-display=", 0) == 0)
                options.platformGiven = true;
            if (takesQtValue(arg)) {
                if (i + 1 >= argc) return arg + " needs a value";
                ++i;
            }
        } else {
            return "unexpected argument '" + arg + "'";
        }
    }
    if (options.portLog && options.portLog->empty()) return "--port-log needs a file name";
    return {};
}

#if !defined(_WIN32) && !defined(__APPLE__)
bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt would abort without a display; say so ourselves instead.
bool displayAvailable(const Options& options) {
    return options.platformGiven || environmentSet("QT_QPA_PLATFORM") ||
           environmentSet("DISPLAY") || environmentSet("WAYLAND_DISPLAY");
}

// Without a session bus address the D-Bus library starts a bus of its own for the tray icon
// (dbus-launch --autolaunch), a process of ours started behind our back. An address no
// transport takes makes each connection fail at once instead. A bus the library finds its
// own way ($XDG_RUNTIME_DIR/bus, ours) is left to be found.
void closeBusAutolaunch() {
    if (environmentSet("DBUS_SESSION_BUS_ADDRESS")) return;
    if (environmentSet("XDG_RUNTIME_DIR")) {
        const std::string bus = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/bus";
        struct stat facts {};
        if (::stat(bus.c_str(), &facts) == 0 && S_ISSOCK(facts.st_mode) &&
            facts.st_uid == ::getuid())
            return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

const char* const kNoDisplay =
    "kelvari: there is no display to show the tray icon and the window on (neither DISPLAY\n"
    "nor WAYLAND_DISPLAY is set). Start Kelvari in a desktop session; from a source tree,\n"
    "scripts/run-simulated starts it on a virtual display of its own; tests run it with\n"
    "QT_QPA_PLATFORM=offscreen.\n";
#endif

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const std::string error = parseOptions(argc, argv, options); !error.empty()) {
        std::fprintf(stderr, "kelvari: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
#if !defined(_WIN32) && !defined(__APPLE__)
    if (!displayAvailable(options)) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    // Before Qt or any thread starts: setenv is not safe beside threads reading the environment.
    closeBusAutolaunch();
#endif

    // Port rights are per thread and pass to threads started later: take them before Qt starts
    // any, and let the raw-I/O capability go for good right after. A simulated run asks for none.
    std::unique_ptr<SettingsStore> store = makePlatformSettingsStore();
    PortAccessGrant grant;
    grant.missing = "the simulated card was chosen";
    try {
#ifndef _WIN32
        if (options.simulate)
            dropRawIoCapability();
        else
            grant = acquireStartupPortAccess(*store);
#else
        if (!options.simulate) {
            // The stored port may lie outside the table; once giveio is open it may be reached.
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
#endif
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvari: %s\n", e.what());
        return 1;
    }
    installExitSignals();

    RadioState state;
    SimulatedCard simulated(state.Card, state.Port);
    PortBus* bus = &simulated;
    std::unique_ptr<HardwarePortBus> hardware;
    if (grant.granted && !options.simulate) {
        hardware = std::make_unique<HardwarePortBus>(grant.ranges);
        bus = hardware.get();
    }
    const bool hardwarePorts = bus != &simulated;
    std::unique_ptr<PortLogBus> portLog;
    if (options.portLog) {
        try {
            portLog = std::make_unique<PortLogBus>(bus, *options.portLog);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kelvari: %s\n", e.what());
            return 1;
        }
        bus = portLog.get();
    }
    PortAccess io(bus);
    CardDispatch dispatch(state, io);
    QApplication app(argc, argv);
    app.setApplicationName(QString::fromUtf8(kProductName));
    app.setWindowIcon(artwork::applicationIcon());
    // Only the exit path ends the program, not an error box closing while the window is hidden.
    app.setQuitOnLastWindowClosed(false);

    std::unique_ptr<TForm1> form;
    try {
        FormDeps deps{dispatch, *store, {}, systemLine(hardwarePorts), {}, {}};
        // Programs the window starts give these back before they run.
        deps.portGrant = grant;
        if (!options.simulate)
            deps.checkPortAccess = [&grant](const MessageSink& sink) {
                CheckPortAccess(grant, sink);
            };
        form = std::make_unique<TForm1>(std::move(deps));
    } catch (const std::exception& e) {
        // A logout or a kill while the box is open still ends the program.
        watchExitSignals(&app, [] { QCoreApplication::exit(1); });
        showErrorBox(kErrorBoxTitle, e.what());
        // Session managers and scripts must see that the start failed.
        return 1;
    }
    QObject::connect(form.get(), &TForm1::exitFinished, &app, &QCoreApplication::quit);
    // The icon shows once start-up has set its picture and hint.
    form->showTrayIcon();
    watchExitSignals(form.get(), [&form] { form->Close1Click(); });
    // For screenshots and manual checks: the window shown right away, as Properties would.
    if (qEnvironmentVariableIntValue("KELVARI_SHOW_WINDOW") == 1) form->About1Click();
    return app.exec();
}
