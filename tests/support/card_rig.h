/*
 * Lets tests drive CardDispatch against a simulated card and compare the port traffic with what a
 * fresh card would get. A call on the dispatch passes through PortAccess to the recording bus,
 * which notes it in front of the card. The expected functions run one operation on a second,
 * throwaway set of the same parts, and their events can be held against lastOperation. Settings
 * live in a memory store, which DeleteFailingStore can wrap to make deletes fail.
 */
#pragma once
// The part every receiver and window rig shares: a recording bus in front of the simulated card,
// the settings in memory, and ways to read back what reached each.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/tuning.h"
#include "platform/ports/recording_bus.h"
#include "platform/simulated_card/simulated_card.h"
#include "stations/station_table.h"
#include "support/memory_settings_store.h"

namespace kelvari::testing {

struct CardRig {
    // Declaration order is construction order: the card is built from state, the bus from the
    // card, io from the bus and dispatch from state and io. Keep a member below those it uses.
    RadioState state;
    SimulatedCard card;
    RecordingBus bus{{}, &card};
    PortAccess io{&bus};
    CardDispatch dispatch{state, io};
    MemorySettingsStore store;

    explicit CardRig(Band band = Band()) : card(state.Card, state.Port, std::move(band)) {}

    // Writes straight into the store's values, without opening a key or committing.
    void putStation(int slot, const std::string& name, int32_t frequency, int32_t stereo) {
        store.values[StationTable::nameValue(slot)] = name;
        store.values[StationTable::freqValue(slot)] = frequency;
        store.values[StationTable::stereoValue(slot)] = stereo;
    }
    // Throws when the name was not written or holds a string, so a test stops there instead of
    // comparing a default.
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
        // Each end is the index just past an operation's last event. With ends 5 and 12 this
        // returns events 5 to 11; with only 5 it returns 0 to 4. Events after the last end belong
        // to an unfinished operation and are left out.
        const size_t from = ends.size() > 1 ? ends[ends.size() - 2] : 0;
        return {events.begin() + long(from), events.begin() + long(ends.back())};
    }
    size_t operationCount() const { return bus.operationEnds().size(); }
};

// The values applying the properties writes, in order.
inline const std::vector<std::string> kApplyWrites{"FMSystem",    "TuneOnStartup", "RadioVolume",
                                                   "FreqInNames", "AnimTray",      "MuteOnExit",
                                                   "FMRadioPort"};

// Passes everything to the memory store; deletes can be told to fail.
struct DeleteFailingStore : SettingsStore {
    explicit DeleteFailingStore(MemorySettingsStore& inner) : inner_(inner) {}
    // Read when a key is opened, so changing it does not affect keys that are already open.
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
            // Throws before reaching the inner key, so the value stays in the store.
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
    // Held by reference: the memory store must outlive this wrapper.
    MemorySettingsStore& inner_;
};

// What one operation writes on a fresh card in the given state.
inline std::vector<PortEvent> expectedOperation(int32_t cardType, uint16_t port, int32_t stereo,
                                                uint8_t cardVolume,
                                                const std::function<void(CardDispatch&)>& op) {
    // The state is filled in before the card and dispatch are built on it. All events are
    // returned, so an op that performs several operations yields them joined together.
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
inline std::vector<PortEvent> expectedOperation(const RadioState& now,
                                                const std::function<void(CardDispatch&)>& op) {
    // Only these four fields are carried over; the rest of the fresh state keeps its defaults.
    return expectedOperation(now.Card, now.Port, now.StereoWanted, now.CardVolume, op);
}
inline std::vector<PortEvent> expectedTune(const RadioState& now, uint32_t frequency) {
    // The frequency has to be passed in, since the fresh state does not take it from now.
    return expectedOperation(now, [&](CardDispatch& d) { d.Tune(frequency); });
}
inline std::vector<PortEvent> expectedMute(const RadioState& now) {
    return expectedOperation(now, [](CardDispatch& d) { d.Mute(); });
}

}  // namespace kelvari::testing
