#pragma once
// A scan bench on the simulated card: the receiver over a fake view whose dial runs the
// receiver's own dial handler, and a sampler sleep that the test opens sample by sample.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/dispatch.h"
#include "core/scan/scan.h"
#include "core/settings.h"
#include "core/tuning.h"
#include "platform/ports/recording_bus.h"
#include "platform/simulated_card/simulated_card.h"
#include "support/fake_receiver_view.h"

namespace kelvari::testing {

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
// the way the program starts: the dial placed for `frequency` and the card tuned, in stereo at
// card level 1 whatever the family.
struct ScanBench {
    ScanBench(int32_t family, std::vector<SimulatedStation> stations, uint32_t frequency,
              ScanTiming* timing = nullptr, ScanThreadStarter* starter = nullptr)
        : rig(Band(std::move(stations))),
          gated(rig.state.ScanStop),
          state(rig.state),
          card(rig.card),
          bus(rig.bus),
          io(rig.io),
          view(rig.view),
          scan(startedScan(family, frequency, timing ? timing : &gated,
                           starter ? starter : &realScanThreadStarter())) {
        view.dialTunes.clear();
        bus.clear();
    }

    StationScan& startedScan(int32_t family, uint32_t frequency, ScanTiming* timing,
                             ScanThreadStarter* starter) {
        rig.scanTiming = timing;
        rig.scanThreadStarter = starter;
        rig.store.values = {{kFMSystem, family},
                            {kLastFrequency, int32_t(frequency)},
                            {kRadioVolume, family == Aztech ? 4 : 1}};
        // The current station wants stereo.
        rig.putStation(1, "One", int32_t(frequency), 1);
        return rig.start().scan();
    }

    // The sampler waits on `gated`, which goes before the rig that owns the scan: stop it first.
    ~ScanBench() { scan.stop(); }

    bool hasSampler() const { return scan.samplerRunning(); }
    Receiver& receiver() { return *rig.receiver; }

    ReceiverRig rig;
    GatedTiming gated;
    RadioState& state;
    SimulatedCard& card;
    RecordingBus& bus;
    PortAccess& io;
    FakeView& view;
    StationScan& scan;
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
