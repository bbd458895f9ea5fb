#pragma once
// RDS from a radio device: what a station sent so far (RdsInfo), the decoder over libv4l2rds,
// a reader of a node's RDS stream for a bounded time, and the monitor that keeps reading the
// stream of the device in use on a thread of its own.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/radio_device/radio_device.h"
#include "platform/radio_device/rds_groups.h"

namespace kelvari {

// What RDS gave so far; a field is set once it arrived whole.
struct RdsInfo {
    std::optional<uint16_t> pi;
    std::optional<std::string> ps;
    // The name once it came twice the same and does not scroll through fragments.
    std::optional<std::string> stablePs;
    bool psScrolls = false;
    std::optional<int> pty;
    std::string ptyName;  // by RDS's table, or RBDS's in North America; empty for none
    std::optional<std::string> rt;
    std::optional<bool> tp, ta;    // traffic programme, traffic announcement now
    std::optional<int64_t> clock;  // the station's time (seconds since 1970), where it sends it
    std::optional<std::string> artist, title;  // RadioText+
    bool complete() const { return pi && ps && pty && rt; }
    bool operator==(const RdsInfo&) const = default;
};

// Decodes RDS blocks (3 bytes each, as read from the device) with libv4l2rds into groups, and
// the texts from those (rds_groups.h).
class RdsDecoder {
  public:
    // rbds: the North American programme types.
    explicit RdsDecoder(bool rbds = false);
    ~RdsDecoder();
    RdsDecoder(const RdsDecoder&) = delete;
    RdsDecoder& operator=(const RdsDecoder&) = delete;
    void add(const uint8_t* blocks, size_t bytes);
    void reset();
    void setRbds(bool rbds);
    const RdsInfo& info() const { return info_; }
    // Why RDS cannot be decoded here (its library is missing); empty when it can.
    const std::string& unusable() const;

  private:
    v4l2_rds* handle_;  // null when unusable
    RdsTexts texts_;
    RdsGroupAssembler groups_;
    RdsInfo info_;
};

// Reads RDS from a descriptor of its own, so it can run on a thread apart from the tuning.
// Only one descriptor of a device may read RDS: while another program holds it (EBUSY) it
// reads nothing.
class RdsReader {
  public:
    explicit RdsReader(std::string path, RadioSystemCalls& system = realRadioSystemCalls());
    ~RdsReader();
    RdsReader(const RdsReader&) = delete;
    RdsReader& operator=(const RdsReader&) = delete;

    // Reads for up to ms milliseconds, returning early once every field arrived. False, with
    // error() set, when the device could not be read (busy, gone, refused).
    bool readFor(int ms);
    // The same, returning early once done says what arrived is enough.
    bool readUntil(int ms, const std::function<bool(const RdsInfo&)>& done);
    // Waits up to ms for blocks and decodes what is there. False, with error() set, as above;
    // the next call opens the device again.
    bool readSome(int ms);
    // Forget what was decoded: the station changed.
    void reset() { decoder_.reset(); }
    void setRbds(bool rbds) { decoder_.setRbds(rbds); }
    const RdsInfo& info() const { return decoder_.info(); }
    const std::string& error() const { return error_; }
    // The errno behind error(), 0 when none.
    int errorNumber() const { return errorNumber_; }
    // Another descriptor (another program) holds the RDS stream.
    bool busy() const { return errorNumber_ == EBUSY; }

  private:
    bool failed(int error);

    std::string path_;
    RadioSystemCalls& system_;
    int fd_ = -1;
    RdsDecoder decoder_;
    std::string error_;
    int errorNumber_ = 0;
};

// Keeps reading a device's RDS on a thread of its own, so the interface thread only looks at
// what arrived. It reads a few times a second (the devices buffer far more blocks than that),
// and while the device is busy, gone or refused it tries again every few seconds and has none.
class RdsMonitor {
  public:
    explicit RdsMonitor(RadioSystemCalls& system = realRadioSystemCalls());
    ~RdsMonitor();
    RdsMonitor(const RdsMonitor&) = delete;
    RdsMonitor& operator=(const RdsMonitor&) = delete;

    // The device to read; empty: none.
    void watch(const std::string& path);
    // The station changed: what was decoded belongs to the old one, and is gone at once.
    void stationChanged();
    // The programme types by RBDS's table (North America) instead of RDS's; what was decoded
    // is read afresh.
    void setRbds(bool rbds);
    RdsInfo current() const;
    // Counts every change of current(), so a view can look cheaply and often.
    uint32_t generation() const { return generation_.load(); }

    static constexpr int kReadEveryMs = 250;
    static constexpr int kRetryEveryMs = 3000;

  private:
    void run();

    RadioSystemCalls& system_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::string path_;
    bool pathChanged_ = false;
    bool forget_ = false;
    bool rbds_ = false;
    bool stop_ = false;
    RdsInfo current_;
    std::atomic<uint32_t> generation_{0};
    std::thread thread_;
};

}  // namespace kelvari
