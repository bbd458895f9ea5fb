/*
 * Builds the text that shows a running recording, from a start time and file name kept between
 * started and ended; the time is worked out afresh at each call of line, so nothing has to tick
 * here.
 */
#include "core/recording_sign.h"

#include <cstdio>

namespace kelvari {

std::string recordingLine(std::chrono::seconds elapsed, const std::string& fileName) {
    const long long total = std::max<long long>(elapsed.count(), 0);
    char time[32];
    // 3599 seconds give "59:59", 3600 give "1:00:00" and 3725 give "1:02:05".
    if (total >= 3600)
        std::snprintf(time, sizeof time, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(time, sizeof time, "%lld:%02lld", total / 60, total % 60);
    return "Recording " + std::string(time) + " into " + fileName;
}

RecordingSign::RecordingSign(Clock clock) : clock_(std::move(clock)) {}

void RecordingSign::started(const std::string& path) {
    active_ = true;
    since_ = clock_();
    // Either kind of slash ends the folder part, so "a/b\c.flac" leaves "c.flac".
    const size_t slash = path.find_last_of("/\\");
    fileName_ = slash == std::string::npos ? path : path.substr(slash + 1);
}

void RecordingSign::ended() {
    active_ = false;
    fileName_.clear();
}

std::string RecordingSign::line() const {
    if (!active_) return {};
    return recordingLine(std::chrono::duration_cast<std::chrono::seconds>(clock_() - since_),
                         fileName_);
}

}  // namespace kelvari
