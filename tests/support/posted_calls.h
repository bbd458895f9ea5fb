#pragma once
// Stands in for the event loop the sound threads post their reports to: what they post waits
// here until a test runs it, on the test's own thread.
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kelvari::testing {

class PostedCalls {
  public:
    // What the program's post from any thread is.
    std::function<void(std::function<void()>)> post() {
        return [this](std::function<void()> f) {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(f));
        };
    }
    bool anything() {
        std::lock_guard lock(mutex_);
        return !posted_.empty();
    }
    // Until a thread has posted something, which is not run yet; false after a few seconds.
    bool waitForPost() {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(1)))
            if (anything()) return true;
        return false;
    }
    // Runs what was posted until pred holds; false after a few seconds.
    bool runUntil(const std::function<bool()>& pred) {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
            std::deque<std::function<void()>> batch;
            {
                std::lock_guard lock(mutex_);
                batch.swap(posted_);
            }
            for (auto& f : batch) f();
            if (pred()) return true;
        }
        return false;
    }

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace kelvari::testing
