// The program entry (Linux; Windows has its own in win32/): port access first, then the
// receiver, and the window as one view of it; the players (the bus, later starts) reach the
// receiver beside the window.
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/instance_server.h"
#include "app/desktop/mpris.h"
#include "app/exit_signals.h"
#include "app/tray/tray.h"
#include "app/window/main_window.h"
#include "app/window/message_boxes.h"
#include "core/command_line.h"
#include "core/radio_device/radio_device_session.h"
#include "core/receiver/receiver.h"
#include "core/receiver/receiver_player.h"
#include "core/second_start.h"
#include "core/settings.h"
#include "platform/instance/instance_channel.h"
#include "platform/ports/port_access_check.h"
#include "platform/ports/program_ports.h"
#include "platform/project_info.h"
#include "platform/sound/sound_device.h"
#include "platform/system/system_line.h"

namespace {

using namespace kelvari;

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt would abort without a display; say so ourselves instead.
bool displayAvailable(const ProgramLine& options) {
    return options.platformGiven || environmentSet("QT_QPA_PLATFORM") ||
           environmentSet("DISPLAY") || environmentSet("WAYLAND_DISPLAY");
}

// Without a session bus address the D-Bus library starts a bus of its own for the tray icon
// (dbus-launch --autolaunch), a process of ours started behind our back. An address no
// transport takes makes each connection fail at once instead. A bus the library finds its
// own way ($XDG_RUNTIME_DIR/bus, ours) is left to be found.
// Started with the raw-I/O capability, the program is a secure execution (the kernel says so,
// and the dynamic linker already ignores LD_LIBRARY_PATH and LD_PRELOAD). It keeps its port
// rights after the capability goes, so no code from where a user's environment points may be
// loaded into it either: Qt's plugins, GTK's modules (the desktop theme brings GTK in), ALSA's
// configuration and plugins come from the system's own places only.
void ignoreUserLoadPaths() {
    if (::getauxval(AT_SECURE) == 0) return;
    for (const char* name :
         {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QML_IMPORT_PATH", "QML2_IMPORT_PATH",
          "QT_QPA_GENERIC_PLUGINS", "GTK_PATH", "GTK_MODULES", "GTK3_MODULES", "GTK_IM_MODULE_FILE",
          "GIO_EXTRA_MODULES", "GIO_MODULE_DIR", "ALSA_CONFIG_PATH", "ALSA_PLUGIN_DIR",
          "LADSPA_PATH"})
        ::unsetenv(name);
}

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

}  // namespace

#ifdef KELVARI_WINDOW_LIBRARY
// Loaded by the launcher (launcher_main.cpp) once no program of ours runs.
extern "C" __attribute__((visibility("default"))) int kelvariWindowMain(int argc, char** argv) {
#else
int main(int argc, char** argv) {
#endif
    // First of all: nothing has read the environment yet.
    ignoreUserLoadPaths();
    std::vector<std::string> commandLine;
    ProgramLine options;
    if (const auto status = readProgramLine(argc, argv, commandLine, options)) return *status;
    std::unique_ptr<SettingsStore> store = makePlatformSettingsStore();
    // One program per settings file: a later start hands its command line to the running one.
    // No display, bus or port is needed for that.
    std::string channelProblem;
    std::unique_ptr<InstanceChannel> channel =
        InstanceChannel::claim(store->location(), &channelProblem);
    if (!channel) {
        if (const auto status = handOverToRunning(store->location(), commandLine)) return *status;
        // It ended meanwhile, or it is no program of ours: try once more.
        channel = InstanceChannel::claim(store->location(), &channelProblem);
    }
    if (!options.commands.empty()) {
        if (startsProgram(options.commands))
            if (const auto status = startAndHandOver(store->location(), commandLine,
                                                     "/proc/self/exe", programOptionsOf(options)))
                return *status;
        std::fputs("kelvari: Kelvari is not running\n", stderr);
        return 1;
    }
    // It runs all the same; a later start then runs a program of its own.
    if (!channel && !channelProblem.empty())
        std::fprintf(stderr, "kelvari: %s\n", channelProblem.c_str());
    if (!displayAvailable(options)) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    // Before Qt or any thread starts: setenv is not safe beside threads reading the environment.
    closeBusAutolaunch();

    // Port rights are per thread and pass to threads started later: take them before Qt starts
    // any, and let the raw-I/O capability go for good right after. A simulated run asks for none.
    PortAccessGrant grant;
    grant.missing = "the simulated card was chosen";
    bool radioDeviceChosen = false;
    try {
        const StoredBeforeStartup stored =
            options.simulate ? StoredBeforeStartup{} : readStoredBeforeStartup(store->location());
        if (options.simulate) {
            dropRawIoCapability();
        } else if (stored.card == LinuxRadioDevice) {
            // A radio device is a file the user may open: no port, no raw-I/O right.
            dropRawIoCapability();
            radioDeviceChosen = true;
            grant.missing = "a Linux radio device was chosen";
        } else {
            grant = acquireStartupPortAccess(stored);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvari: %s\n", e.what());
        return 1;
    }
    installExitSignals();

    RadioState state;
    std::unique_ptr<ProgramPorts> ports;
    try {
        // Told inside a card operation: shown once it is through.
        const auto showLater = [](std::string text) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [text = std::move(text)] { showErrorBox(kErrorBoxTitle, text); },
                Qt::QueuedConnection);
        };
        ports = std::make_unique<ProgramPorts>(
            state.Card, state.Port, grant, options.simulate, options.portLog,
            ProgramPorts::ClaimReports{
                [showLater](const std::string& why) { showLater(cardInUseText(why)); },
                [showLater](const std::string& what) { showLater(claimSentence(what)); }});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvari: %s\n", e.what());
        return 1;
    }
    const bool hardwarePorts = ports->reachesHardware();
    PortAccess io(&ports->bus());
    CardDispatch dispatch(state, io);
    // The Linux radio devices, should that family be chosen (none on other systems). A
    // simulated run drives the simulated card only: a stored device is never opened or claimed.
    const std::unique_ptr<RadioDeviceSession> radioDevices =
        options.simulate ? nullptr : makeRadioDeviceSession(dispatch);
    QApplication app(argc, argv);
    app.setApplicationName(QString::fromUtf8(kProductName));
    // Only the exit path ends the program, not an error box closing while the window is hidden.
    app.setQuitOnLastWindowClosed(false);

    // Before the receiver, which forwards and records through it until it goes.
    const std::unique_ptr<SoundSystem> sound = makeSystemSoundSystem();
    // The sound threads' reports reach the receiver through the event loop; none runs once the
    // loop has ended.
    QObject reports;
    // A radio device chosen at the start is what plays, not the simulated card beside it.
    const DrivenCard driven = hardwarePorts       ? DrivenCard::HardwarePorts
                              : radioDeviceChosen ? DrivenCard::RadioDevice
                                                  : DrivenCard::Simulated;
    ReceiverDeps deps{dispatch, *store, {}, showAccessMessage, systemLine(driven)};
    deps.soundSystem = sound.get();
    deps.postFromAnyThread = [&reports](std::function<void()> report) {
        QMetaObject::invokeMethod(&reports, std::move(report), Qt::QueuedConnection);
    };
    // Settings reach the disk on a thread of the store's: a station change does not wait for
    // the rewrite of a large file. A write that fails is told like any other settings error,
    // while the event loop runs.
    struct LaterFailures {
        std::mutex mutex;
        QObject* target = nullptr;
    } laterFailures;
    laterFailures.target = &reports;
    store->writeLater([&laterFailures](const std::string& error) {
        std::fprintf(stderr, "kelvari: %s\n", error.c_str());
        std::lock_guard<std::mutex> guard(laterFailures.mutex);
        if (laterFailures.target)
            QMetaObject::invokeMethod(
                laterFailures.target,
                [error] { showErrorBoxWithoutWaiting(kErrorBoxTitle, error); },
                Qt::QueuedConnection);
    });
    const auto writeSettingsNow = [&store, &laterFailures] {
        store->flush();
        std::lock_guard<std::mutex> guard(laterFailures.mutex);
        laterFailures.target = nullptr;
    };
    deps.radioDevices = radioDevices.get();
    deps.portsWithheld = radioDeviceChosen;
    if (!options.simulate && !radioDeviceChosen)
        deps.checkPortAccess = [&grant] { CheckPortAccess(grant, showAccessMessage); };
    Receiver receiver(std::move(deps));

    // The players' way in: media keys and the panel over the session bus (none without one),
    // and later starts of the program. They hear the receiver's changes from the receiver.
    ReceiverPlayer player(receiver);
    MprisService mpris(player);
    receiver.addChangeListener([&mpris] { mpris.announceChanges(); });
    std::unique_ptr<InstanceServer> instances;
    if (channel) instances = std::make_unique<InstanceServer>(std::move(channel), player);

    // Programs the window starts give the port rights back before they run.
    MainWindow window(receiver, WindowDeps{grant});
    receiver.attachView(window);
    try {
        receiver.start();
    } catch (const std::exception& e) {
        // A logout or a kill while the box is open still ends the program.
        watchExitSignals(&app, [] { QCoreApplication::exit(1); });
        showErrorBox(kErrorBoxTitle, e.what());
        writeSettingsNow();
        // Session managers and scripts must see that the start failed.
        return 1;
    }
    QObject::connect(&window, &MainWindow::exitFinished, &app, &QCoreApplication::quit);
    // On the bus once there is a radio to show.
    mpris.publish();
    // The icon shows once start-up has set its picture and hint.
    window.tray()->showIcon();
    watchExitSignals(&window, [&receiver] { receiver.quit(); });
    // A logout that takes the display first must still mute and close the recordings.
    watchDisplayLoss(&window, [&receiver, &writeSettingsNow] {
        receiver.quit();
        writeSettingsNow();
    });
    // For screenshots and manual checks: the window shown right away, as Properties would.
    if (qEnvironmentVariableIntValue("KELVARI_SHOW_WINDOW") == 1) receiver.showWindow();
    const int status = app.exec();
    writeSettingsNow();
    markExitPathDone();
    return status;
}
