#pragma once
// "Find all stations" in the background: the pass over the band runs on a thread of its own,
// so the window and the tray go on meanwhile, and its report comes back on the interface
// thread. The exit path stops it and waits.
#include <atomic>
#include <functional>
#include <thread>

#include "core/scan/station_finder.h"

namespace kelvari {

class StationSearch {
  public:
    // Runs a function on the interface thread, from any thread.
    using Post = std::function<void(std::function<void()>)>;
    using Pass = std::function<FindReport(const std::function<bool()>& cancelled)>;

    explicit StationSearch(Post post) : post_(std::move(post)) {}
    ~StationSearch() { stop(); }
    StationSearch(const StationSearch&) = delete;
    StationSearch& operator=(const StationSearch&) = delete;

    // Starts pass; done gets its report on the interface thread. False when one runs already
    // (or nothing can post back).
    bool start(Pass pass, std::function<void(const FindReport&)> done);
    // A pass is under way (its report not yet handed over).
    bool running() const { return running_.load(); }
    // Asks the pass to end and waits for its thread; its report still comes, cancelled.
    void stop();

  private:
    Post post_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

}  // namespace kelvari
