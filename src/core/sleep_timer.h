#pragma once
// The sleep timer: mutes the radio when its time is up. The clock is given, so tests need not wait.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace kelvari {

class SleepTimer {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The offers of the tray's Sleep menu, in minutes; 0 is off.
    static constexpr int kMenuMinutes[] = {0, 15, 30, 60, 90};
    static constexpr int kMaxMinutes = 24 * 60;

    explicit SleepTimer(Clock clock = std::chrono::steady_clock::now);

    // 0 turns it off. Throws std::invalid_argument outside 0 to kMaxMinutes.
    void set(int minutes);
    bool active() const { return deadline_.has_value(); }
    // The minutes it was set to; 0 when off.
    int minutes() const { return minutes_; }
    // Time left, rounded up to a whole second; zero once it has run out or when off.
    std::chrono::seconds remaining() const;
    // True once, on the first call after the time is up; the timer is off afterwards.
    bool expired();
    // What the tray hint adds: "Sleep in 14 min", "Sleep in 45 s"; empty when off.
    std::string hint() const;

  private:
    Clock clock_;
    int minutes_ = 0;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace kelvari
