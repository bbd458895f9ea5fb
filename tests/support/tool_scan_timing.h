#pragma once
// The scan's waits for kelvarictl's tests: the sampler runs free (a short real sleep), and the
// wait between two ticks lasts until the sampler has taken a few more samples, so each tick
// judges samples of the frequency it stepped to, however slowly the threads are scheduled.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/scan/scan.h"
#include "tools/card_tool.h"

namespace kelvari {

class SampleCountingTiming : public ScanTiming {
  public:
    void samplerSleep() override {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        {
            std::lock_guard guard(lock_);
            ++samples_;
        }
        counted_.notify_all();
    }
    void afterStopSleep() override {}

    // Between ticks: three samples more than at the last tick.
    void waitForSamples() {
        std::unique_lock guard(lock_);
        const long target = samples_ + 3;
        counted_.wait_for(guard, std::chrono::seconds(10), [&] { return samples_ >= target; });
    }

    CardToolHooks hooks() {
        CardToolHooks h;
        h.scanTiming = this;
        h.scanTickWait = [this] { waitForSamples(); };
        return h;
    }

  private:
    std::mutex lock_;
    std::condition_variable counted_;
    long samples_ = 0;
};

}  // namespace kelvari
