#pragma once
// A scan bench on the simulated card: a stand-in window whose dial behaves like ScrollBar1 with
// ScrollBar1Change behind it, and a sampler sleep that the test opens sample by sample.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/dispatch.h"
#include "core/scan.h"
#include "core/tuning.h"
#include "platform/recording_bus.h"
#include "platform/simulated_card/simulated_card.h"

namespace kelvari::testing {

// ScrollBar1 (clamping, a change event only on a new position, nested on the snap) and
// ScrollBar1Change; also the mute mark and the tray picture it clears.
class FakeDialWindow : public ScanWindow {
  public:
    explicit FakeDialWindow(CardDispatch& dispatch) : dispatch_(dispatch) {}

    void setDialPosition(int p) override {
        p = std::clamp(p, kDialMin, kDialMax);
        if (p == position) return;
        position = p;
        ScrollBar1Change();
    }
    void setScanButtonsEnabled(bool enabled) override {
        buttonsEnabled = enabled;
        if (enabled) ++enableCalls;
    }

    // The tray toggle's mute half.
    void mute() {
        dispatch_.Mute();
        muteMark = true;
        trayPicture = 1;
    }

    int position = 0;
    bool buttonsEnabled = true;
    int enableCalls = 0;
    bool muteMark = false;
    int trayPicture = 0;
    std::vector<uint32_t> tunes;  // every Tune the dial issued, in order

  private:
    void ScrollBar1Change() {
        const int p = position;
        const int a = snapDialPosition(p);
        setDialPosition(a);
        RadioState& s = dispatch_.state();
        s.Frequency = frequencyForDialPosition(a);
        dispatch_.Tune(s.Frequency);
        tunes.push_back(s.Frequency);
        muteMark = false;
        trayPicture = 0;
    }

    CardDispatch& dispatch_;
};

// The sampler sleeps until the test grants it a sample, or until it is told to stop.
class GatedTiming : public ScanTiming {
  public:
    explicit GatedTiming(const std::atomic<int32_t>& stop) : stop_(stop) {}

    void samplerSleep() override {
        std::unique_lock lock(mutex_);
        waiting_ = true;
        changed_.notify_all();
        while (permits_ == 0 && stop_.load() == 0)
            changed_.wait_for(lock, std::chrono::milliseconds(1));
        if (permits_ > 0) --permits_;
        waiting_ = false;
        changed_.notify_all();
    }
    void afterStopSleep() override { ++afterStopSleeps; }

    // Lets n more samples through without waiting for them.
    void grant(int n) {
        std::lock_guard lock(mutex_);
        permits_ += n;
        changed_.notify_all();
    }

    // Lets n more samples through and waits until they are all counted (the sampler is back
    // asleep). False when the sampler did not get there within a few seconds.
    bool samples(int n) {
        grant(n);
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5),
                                 [&] { return waiting_ && permits_ == 0; });
    }

    int afterStopSleeps = 0;

  private:
    const std::atomic<int32_t>& stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int permits_ = 0;
    bool waiting_ = false;
};

class FailingStarter : public ScanThreadStarter {
  public:
    std::thread start(std::function<void()>) override {
        ++calls;
        return {};
    }
    int calls = 0;
};

// Everything a scan needs, on one family's simulated card with the given stations, started
// as start-up leaves it: the dial placed for `frequency` and the card tuned.
struct ScanBench {
    ScanBench(int32_t family, std::vector<SimulatedStation> stations, uint32_t frequency,
              ScanTiming* timing = nullptr, ScanThreadStarter* starter = nullptr)
        : card(state.Card, state.Port, Band(std::move(stations))),
          scan(dispatch, window, timing ? *timing : gated,
               starter ? *starter : realScanThreadStarter()) {
        dispatch.setCard(family);
        state.Frequency = frequency;
        window.setDialPosition(dialPositionFor(frequency));
        dispatch.Tune(state.Frequency);
        window.tunes.clear();
        bus.clear();
    }

    bool hasSampler() const { return scan.samplerRunning(); }

    RadioState state;
    SimulatedCard card;
    RecordingBus bus{{}, &card};
    PortAccess io{&bus};
    CardDispatch dispatch{state, io};
    FakeDialWindow window{dispatch};
    GatedTiming gated{state.ScanStop};
    StationScan scan;
};

// Families with both a driver and a simulated card in this build.
inline bool familyPresent(int32_t family) {
    const CardFamily* record = cardFamily(family);
    return record && record->operations && makeCardDecoder(family) != nullptr;
}

// The families on ports; the radio device family's scan runs in the guest against vivid.
inline std::vector<int32_t> portFamilies() {
    std::vector<int32_t> cards;
    for (const CardFamily& family : cardFamilies())
        if (family.reach == CardReach::Ports) cards.push_back(family.card);
    return cards;
}

}  // namespace kelvari::testing
