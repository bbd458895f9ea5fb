#include "core/scan/scan.h"

#include <chrono>
#include <system_error>

#include "core/scan/scan_priority.h"

namespace kelvari {

namespace {
constexpr auto kSamplePeriod = std::chrono::milliseconds(10);
}  // namespace

void RealScanTiming::samplerSleep() { std::this_thread::sleep_for(kSamplePeriod); }
void RealScanTiming::afterStopSleep() { std::this_thread::sleep_for(kSamplePeriod); }

std::thread RealScanThreadStarter::start(std::function<void()> body) {
    try {
        return std::thread([body = std::move(body)] {
            raiseSamplingPriority();
            body();
        });
    } catch (const std::system_error&) {
        return {};
    }
}

RealScanTiming& realScanTiming() {
    static RealScanTiming timing;
    return timing;
}

RealScanThreadStarter& realScanThreadStarter() {
    static RealScanThreadStarter starter;
    return starter;
}

StationScan::StationScan(CardDispatch& dispatch, ScanWindow& window, ScanTiming& timing,
                         ScanThreadStarter& starter)
    : state_(dispatch.state()),
      dispatch_(dispatch),
      window_(window),
      timing_(timing),
      starter_(starter) {}

StationScan::~StationScan() {
    if (!sampler_.joinable()) return;
    state_.ScanStop.store(1);
    sampler_.join();
}

void StationScan::scanUp() { startScan(+100000); }
void StationScan::scanDown() { startScan(-100000); }

void StationScan::startScan(int32_t step) {
    window_.setScanButtonsEnabled(false);
    state_.ScanMisses.store(0);
    state_.ScanStep = step;
    // No band check: the first step may leave the band; the dial clamps, the next tick wraps.
    state_.Frequency += uint32_t(step);
    window_.setDialPosition(scale_.positionFor(state_.Frequency));
    state_.ScanStop.store(0);
    // The buttons are disabled while a sampler runs; should one exist anyway, it carries on
    // counting for this scan (a second std::thread over a running one would end the process).
    if (sampler_.joinable()) return;
    sampler_ = starter_.start([this] { sampleLoop(); });
}

void StationScan::sampleLoop() {
    // A Card outside 0 to 4 selects no driver: the dispatch touches no port and answers 0,
    // so no sample is taken.
    while (state_.ScanStop.load() == 0) {
        timing_.samplerSleep();
        std::lock_guard sample(sampleLock_);
        const int noSignal = dispatch_.ProbeNoSignal();
        if (noSignal != 0) state_.ScanMisses.fetch_add(noSignal);
    }
}

void StationScan::tick() {
    if (state_.ScanMisses.load() <= 0) {
        window_.setScanButtonsEnabled(true);
        stop();
        return;
    }
    // A no-signal answer from the old frequency counted after the clear would carry the scan
    // past a station found by this step.
    std::lock_guard sample(sampleLock_);
    const uint32_t bottom = scale_.frequencyFor(0), top = scale_.frequencyFor(scale_.maximum());
    uint32_t frequency = state_.Frequency + uint32_t(state_.ScanStep);
    if (frequency < bottom) {
        frequency = top;  // the count carries over: a scan never stops where it wrapped
    } else if (frequency > top) {
        frequency = bottom;
    } else {
        state_.ScanMisses.store(0);
    }
    state_.Frequency = frequency;
    window_.setDialPosition(scale_.positionFor(frequency));
}

void StationScan::stop() {
    state_.ScanMisses.store(0);
    window_.setScanButtonsEnabled(true);
    state_.ScanStop.store(1);
    if (!sampler_.joinable()) return;
    sampler_.join();
    // The sampler's last probe may have counted after the clear above; left standing, it would
    // make the next tick step although no scan runs.
    state_.ScanMisses.store(0);
    timing_.afterStopSleep();
    sampler_ = std::thread();
}

}  // namespace kelvari
