#pragma once
// The real window over a recording bus in front of the simulated card, with the settings in
// memory and the boxes recorded instead of shown.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tray/menu_item.h"
#include "app/tray/status_icon.h"
#include "app/tray/tray.h"
#include "app/tray/tray_menu.h"
#include "app/widgets/flat_progress.h"
#include "app/widgets/radio_group.h"
#include "app/widgets/up_down.h"
#include "app/widgets/win_scroll_bar.h"
#include "app/window/information_panel.h"
#include "app/window/main_window.h"
#include "app/window/properties_panel.h"
#include "app/window/station_editor.h"
#include "support/card_rig.h"

namespace kelvari {

struct Box {
    std::string title, text;
};

using testing::DeleteFailingStore;
using testing::expectedMute;
using testing::expectedOperation;
using testing::expectedTune;
using testing::kApplyWrites;

struct FormRig : testing::CardRig {
    DeleteFailingStore guardedStore{store};
    std::vector<Box> accessBoxes;
    std::vector<Box> errorBoxes;
    // Runs inside the port-access check, while the start-up is under way.
    std::function<void()> duringAccessMessage;
    bool accessGranted = true;
    ScanTiming* scanTiming = nullptr;
    ScanThreadStarter* scanThreadStarter = nullptr;
    SoundSystem* soundSystem = nullptr;
    std::function<std::string()> musicFolder;
    RadioDeviceSession* radioDevices = nullptr;
    // The window's own error boxes instead of the record of them.
    bool realErrorBoxes = false;
    // The sound threads' reports come through the event loop, as in the program.
    QObject reports;
    // The receiver outlives its window, as in the program.
    std::unique_ptr<Receiver> receiver;
    std::unique_ptr<MainWindow> form;

    MainWindow& start() {
        const MessageSink recordAccessBox = [this](const std::string& t, const std::string& x) {
            accessBoxes.push_back({t, x});
            if (duringAccessMessage) duringAccessMessage();
        };
        ReceiverDeps deps{dispatch, guardedStore, {}, recordAccessBox, "Linux test"};
        deps.checkPortAccess = [this, recordAccessBox] {
            if (!accessGranted) recordAccessBox("Access error", "no access");
        };
        deps.scanTiming = scanTiming;
        deps.scanThreadStarter = scanThreadStarter;
        deps.soundSystem = soundSystem;
        deps.postFromAnyThread = [this](std::function<void()> report) {
            QMetaObject::invokeMethod(&reports, std::move(report), Qt::QueuedConnection);
        };
        deps.musicFolder = musicFolder;
        deps.radioDevices = radioDevices;
        receiver = std::make_unique<Receiver>(std::move(deps));
        WindowDeps windowDeps;
        if (!realErrorBoxes)
            windowDeps.errorBox = [this](const std::string& t, const std::string& x) {
                errorBoxes.push_back({t, x});
            };
        form = std::make_unique<MainWindow>(*receiver, std::move(windowDeps));
        receiver->attachView(*form);
        receiver->start();
        return *form;
    }

    // A second run of the program on the same settings.
    MainWindow& restart() {
        form.reset();
        receiver.reset();
        return start();
    }

    const StationTable& stations() { return form->receiver().stations(); }
};

// Visible station items, top to bottom, as slot numbers.
inline std::vector<int> visibleStations(MainWindow& f) {
    std::vector<int> out;
    for (QAction* a : f.tray()->menu()->actions())
        for (int i = 1; i <= 20; ++i)
            if (a == f.tray()->stationItem(i) && a->isVisible()) out.push_back(i);
    return out;
}

}  // namespace kelvari
