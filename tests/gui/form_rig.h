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

#include "app/flat_progress.h"
#include "app/information_panel.h"
#include "app/main_window.h"
#include "app/menu_item.h"
#include "app/properties_panel.h"
#include "app/radio_group.h"
#include "app/station_editor.h"
#include "app/status_icon.h"
#include "app/tray.h"
#include "app/tray_menu.h"
#include "app/up_down.h"
#include "app/win_scroll_bar.h"
#include "core/dispatch.h"
#include "core/tuning.h"
#include "platform/memory_settings_store.h"
#include "platform/recording_bus.h"
#include "platform/simulated_card/simulated_card.h"

namespace kelvari {

struct Box {
    std::string title, text;
};

// Passes everything to the memory store; deletes can be told to fail.
struct DeleteFailingStore : SettingsStore {
    explicit DeleteFailingStore(MemorySettingsStore& inner) : inner_(inner) {}
    bool failDeletes = false;

    struct Key : SettingsKey {
        Key(std::unique_ptr<SettingsKey> inner, bool fail)
            : inner_(std::move(inner)), fail_(fail) {}
        bool ValueExists(const std::string& n) override { return inner_->ValueExists(n); }
        int32_t ReadInteger(const std::string& n) override { return inner_->ReadInteger(n); }
        std::string ReadString(const std::string& n) override { return inner_->ReadString(n); }
        void WriteInteger(const std::string& n, int32_t v) override { inner_->WriteInteger(n, v); }
        void WriteString(const std::string& n, const std::string& v) override {
            inner_->WriteString(n, v);
        }
        void DeleteValue(const std::string& n) override {
            if (fail_) throw SettingsError("Failed to delete '" + n + "'");
            inner_->DeleteValue(n);
        }
        void commit() override { inner_->commit(); }
        std::unique_ptr<SettingsKey> inner_;
        bool fail_;
    };
    std::unique_ptr<SettingsKey> openKey() override {
        return std::make_unique<Key>(inner_.openKey(), failDeletes);
    }
    std::string location() const override { return inner_.location(); }

  private:
    MemorySettingsStore& inner_;
};

struct FormRig {
    RadioState state;
    SimulatedCard card{state.Card, state.Port};
    RecordingBus bus{{}, &card};
    PortAccess io{&bus};
    CardDispatch dispatch{state, io};
    MemorySettingsStore store;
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
    std::unique_ptr<MainWindow> form;

    MainWindow& start() {
        WindowDeps deps{dispatch,
                        guardedStore,
                        [this](const MessageSink& sink) {
                            if (!accessGranted) sink("Access error", "no access");
                        },
                        "Linux test",
                        [this](const std::string& t, const std::string& x) {
                            accessBoxes.push_back({t, x});
                            if (duringAccessMessage) duringAccessMessage();
                        },
                        [this](const std::string& t, const std::string& x) {
                            errorBoxes.push_back({t, x});
                        }};
        deps.scanTiming = scanTiming;
        deps.scanThreadStarter = scanThreadStarter;
        deps.soundSystem = soundSystem;
        deps.musicFolder = musicFolder;
        deps.radioDevices = radioDevices;
        form = std::make_unique<MainWindow>(std::move(deps));
        return *form;
    }

    // A second run of the program on the same settings.
    MainWindow& restart() {
        form.reset();
        return start();
    }

    const StationTable& stations() { return form->receiver().stations(); }

    int32_t stored(const std::string& name) const {
        return std::get<int32_t>(store.values.at(name));
    }
    std::string storedString(const std::string& name) const {
        return std::get<std::string>(store.values.at(name));
    }

    // The accesses of the last complete card operation.
    std::vector<PortEvent> lastOperation() const {
        const auto ends = bus.operationEnds();
        const auto events = bus.events();
        if (ends.empty()) return {};
        const size_t from = ends.size() > 1 ? ends[ends.size() - 2] : 0;
        return {events.begin() + long(from), events.begin() + long(ends.back())};
    }
    size_t operationCount() const { return bus.operationEnds().size(); }
};

// What one operation writes on a fresh card in the given state.
inline std::vector<PortEvent> expectedOperation(int32_t cardType, uint16_t port, int32_t stereo,
                                                uint8_t cardVolume,
                                                const std::function<void(CardDispatch&)>& op) {
    RadioState s;
    s.Card = cardType;
    s.Port = port;
    s.StereoWanted = stereo;
    s.CardVolume = cardVolume;
    SimulatedCard card(s.Card, s.Port);
    RecordingBus bus({}, &card);
    PortAccess io(&bus);
    CardDispatch d(s, io);
    op(d);
    return bus.events();
}

inline std::vector<PortEvent> expectedTune(const RadioState& now, uint32_t frequency) {
    return expectedOperation(now.Card, now.Port, now.StereoWanted, now.CardVolume,
                             [&](CardDispatch& d) { d.Tune(frequency); });
}
inline std::vector<PortEvent> expectedMute(const RadioState& now) {
    return expectedOperation(now.Card, now.Port, now.StereoWanted, now.CardVolume,
                             [](CardDispatch& d) { d.Mute(); });
}

// Visible station items, top to bottom, as slot numbers.
inline std::vector<int> visibleStations(MainWindow& f) {
    std::vector<int> out;
    for (QAction* a : f.tray()->menu()->actions())
        for (int i = 1; i <= 20; ++i)
            if (a == f.tray()->stationItem(i) && a->isVisible()) out.push_back(i);
    return out;
}

}  // namespace kelvari
