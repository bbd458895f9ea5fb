#pragma once
// The station scan: a sampling thread counts the card's no-signal answers, and the window's
// 700 ms timer looks at the count and either steps on or stops. Every tune goes through the
// window's dial, whose change handler snaps, tunes and shows the card as playing.
#include <functional>
#include <mutex>
#include <thread>

#include "core/dial_scale.h"
#include "core/dispatch.h"
#include "core/radio_state.h"

namespace kelvari {

// What the scan needs of the main window. Both calls run on the interface thread.
class ScanWindow {
  public:
    virtual ~ScanWindow() = default;
    // Moves the dial: clamps to its range and, when the position changes, runs the dial's
    // handler synchronously (snap, Frequency, Tune, playing mark and picture).
    // A tick calls it with the sampler held off, so it must not call back into the scan.
    virtual void setDialPosition(int position) = 0;
    // The scan down and scan up buttons together.
    virtual void setScanButtonsEnabled(bool enabled) = 0;
};

// The scan's two waits; the program sleeps 10 ms for each, tests replace them.
class ScanTiming {
  public:
    virtual ~ScanTiming() = default;
    // Between two probes, on the sampling thread. Must allocate nothing.
    virtual void samplerSleep() = 0;
    // After the sampler has ended, before its handle goes, on the interface thread.
    virtual void afterStopSleep() = 0;
};

class RealScanTiming : public ScanTiming {
  public:
    void samplerSleep() override;
    void afterStopSleep() override;
};

// Starts the sampling thread. An empty (not joinable) thread means none could be started.
class ScanThreadStarter {
  public:
    virtual ~ScanThreadStarter() = default;
    virtual std::thread start(std::function<void()> body) = 0;
};

// A std::thread that first raises itself to the highest priority granted (raiseSamplingPriority).
class RealScanThreadStarter : public ScanThreadStarter {
  public:
    std::thread start(std::function<void()> body) override;
};

RealScanTiming& realScanTiming();
RealScanThreadStarter& realScanThreadStarter();

class StationScan {
  public:
    StationScan(CardDispatch& dispatch, ScanWindow& window, ScanTiming& timing = realScanTiming(),
                ScanThreadStarter& starter = realScanThreadStarter());
    // Ends a sampler still running without touching the window (it may be gone already).
    ~StationScan();
    StationScan(const StationScan&) = delete;
    StationScan& operator=(const StationScan&) = delete;

    void scanUp();
    void scanDown();
    void tick();  // every 700 ms, scanning or not
    // Ends the scan and waits for the sampler, with no limit. Also the exit path's first step.
    void stop();

    // A sampling thread exists.
    bool samplerRunning() const { return sampler_.joinable(); }
    // The band it wraps round and the dial it moves (the ISA families' fixed one unless set).
    void setDialScale(const DialScale& scale) { scale_ = scale; }

  private:
    void startScan(int32_t step);
    void sampleLoop();

    DialScale scale_;
    RadioState& state_;
    CardDispatch& dispatch_;
    ScanWindow& window_;
    ScanTiming& timing_;
    ScanThreadStarter& starter_;
    // Held by the sampler from a probe to its count and by the tick from the clear to the new
    // tune, so a sample taken before a step never counts after it.
    std::mutex sampleLock_;
    std::thread sampler_;
};

}  // namespace kelvari
