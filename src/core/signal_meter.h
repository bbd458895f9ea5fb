#pragma once
// The window's signal meter on a radio device: the signal in percent of full scale and the
// stereo mark, read at most four times a second and only while the window shows the meter.
#include <cstdint>
#include <optional>

namespace kelvari {

struct SignalReading {
    int percent = 0;  // 0 to 100
    bool stereo = false;
};

class SignalMeter {
  public:
    static constexpr int64_t kReadEveryMs = 250;

    // On every tick: whether to read now. Hidden, it never reads, and the next showing reads
    // at once.
    bool due(int64_t nowMs, bool shown);

    // A device's signal (0 to 65535) in percent.
    static int percent(uint32_t signal);

  private:
    std::optional<int64_t> lastReadMs_;
};

}  // namespace kelvari
