// The program entry: port access first, then the window, whose construction is the start-up.
#include <QApplication>
#include <cstdio>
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
};

const char* const kUsage =
    "Usage: kelvari [--simulate] [--port-log FILE]\n"
    "\n"
    "  --simulate        drive the built-in simulated card, never the real ports\n"
    "  --port-log FILE   write every port access to FILE, one line each\n"
    "  -h, --help        show this text\n";

// Our own options; the rest is left to Qt. Returns an error text, or empty.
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
        }
    }
    if (options.portLog && options.portLog->empty()) return "--port-log needs a file name";
    return {};
}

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
