#pragma once
// What says that a recording runs, besides the Record item's mark: "Recording 12:34 into
// Jazz 2027-01-03 20-15.flac" in the tray hint and the sound panel, counted from its start.
#include <chrono>
#include <functional>
#include <string>

namespace kelvari {

// The line for a recording `elapsed` long into the file named `fileName`: minutes and seconds,
// hours once it has run an hour.
std::string recordingLine(std::chrono::seconds elapsed, const std::string& fileName);

class RecordingSign {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    explicit RecordingSign(Clock clock = std::chrono::steady_clock::now);

    // The recording into `path` has started, or has ended.
    void started(const std::string& path);
    void ended();
    bool active() const { return active_; }
    // The line as of now; empty while none runs.
    std::string line() const;

  private:
    Clock clock_;
    bool active_ = false;
    std::chrono::steady_clock::time_point since_{};
    std::string fileName_;
};

}  // namespace kelvari
