/*
 * Runs one pass at a time on its own thread and posts the report back; a standard exception from
 * the pass becomes the report's error.
 */
#include "core/scan/station_search.h"

#include <memory>
#include <system_error>

namespace kelvari {

bool StationSearch::start(Pass pass, std::function<void(const FindReport&)> done) {
    if (running_.load() || !post_) return false;
    // A thread left from a pass that is over.
    if (thread_.joinable()) thread_.join();
    cancel_.store(false);
    // Set before the thread exists, or a quick pass could clear it first and leave it stuck at
    // true.
    running_.store(true);
    try {
        thread_ = std::thread([this, pass = std::move(pass), done = std::move(done)] {
            FindReport report;
            try {
                report = pass([this] { return cancel_.load(); });
            } catch (const std::exception& e) {
                report.error = e.what();
            }
            running_.store(false);
            post_([report = std::move(report), done] { done(report); });
        });
    } catch (const std::system_error&) {
        running_.store(false);
        return false;
    }
    return true;
}

void StationSearch::stop() {
    // The flag must come before the join, which otherwise waits for the whole pass.
    cancel_.store(true);
    if (thread_.joinable()) thread_.join();
}

}  // namespace kelvari
