/*
 * Keeps one deadline on the given clock, with the minutes it was set from; an empty deadline means
 * off. Nothing fires by itself: a caller polls expired(), which clears both, while remaining() and
 * hint() work from the deadline on demand.
 */
#include "core/sleep_timer.h"

#include <stdexcept>

namespace kelvari {

SleepTimer::SleepTimer(Clock clock) : clock_(std::move(clock)) {}

void SleepTimer::set(int minutes) {
    // Checked before anything changes, so a refused value leaves a running timer as it was.
    if (minutes < 0 || minutes > kMaxMinutes)
        throw std::invalid_argument("the sleep timer takes 0 to " + std::to_string(kMaxMinutes) +
                                    " minutes, not " + std::to_string(minutes));
    minutes_ = minutes;
    if (minutes == 0)
        deadline_.reset();
    else
        deadline_ = clock_() + std::chrono::minutes(minutes);
}

std::chrono::seconds SleepTimer::remaining() const {
    if (!deadline_) return std::chrono::seconds(0);
    const auto left = *deadline_ - clock_();
    if (left <= left.zero()) return std::chrono::seconds(0);
    return std::chrono::ceil<std::chrono::seconds>(left);
}

bool SleepTimer::expired() {
    if (!deadline_ || clock_() < *deadline_) return false;
    deadline_.reset();
    minutes_ = 0;
    return true;
}

std::string SleepTimer::hint() const {
    if (!deadline_) return {};
    const auto left = remaining();
    if (left < std::chrono::minutes(1)) return "Sleep in " + std::to_string(left.count()) + " s";
    // Rounded up: 61 s left reads 2 min, 60 s reads 1 min.
    const auto minutesLeft = std::chrono::ceil<std::chrono::minutes>(left);
    return "Sleep in " + std::to_string(minutesLeft.count()) + " min";
}

}  // namespace kelvari
