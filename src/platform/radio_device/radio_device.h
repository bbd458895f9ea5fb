#pragma once
// A Linux radio device: a V4L2 radio node such as /dev/radio0, reached through a small seam of
// system calls so the error paths can be tested with a fake. Linux only.
#include <atomic>
#include <cerrno>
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

#include "platform/card/card_owner.h"

struct v4l2_rds;
struct v4l2_hw_freq_seek;

namespace kelvari {

// The system calls the radio device makes. Each answers as the call does, but with -errno
// instead of -1 and errno.
class RadioSystemCalls {
  public:
    virtual ~RadioSystemCalls() = default;
    // What path is when it is no V4L2 node ("a regular file", ...); empty for a V4L2 node and
    // for a path that leads nowhere (open says why). Looked at before any open: opening a node
    // of another driver can do harm by itself (a watchdog starts counting).
    virtual std::string nodeKind(const std::string& path) = 0;
    // Read-write, non-blocking, close-on-exec, and only a V4L2 node (-ENOTTY for anything
    // else, without opening it). A descriptor or -errno.
    virtual int open(const std::string& path) = 0;
    virtual void close(int fd) = 0;
    // 0 or -errno.
    virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
    // Bytes read or -errno.
    virtual long read(int fd, void* buffer, size_t size) = 0;
    // poll(2) for input on one descriptor: its revents, 0 on timeout, or -errno.
    virtual int poll(int fd, int timeoutMs) = 0;
    // The name of the group that owns path, for telling a refused user which group to join.
    virtual std::string groupOf(const std::string& path) = 0;
    // The radio nodes present (/dev/radio*), sorted.
    virtual std::vector<std::string> radioNodes() = 0;
    // A monotonic clock in milliseconds.
    virtual int64_t nowMs() = 0;
    // The file path leads to, links followed (realpath), so a link and its device are one card;
    // path itself when it leads nowhere.
    virtual std::string resolvedPath(const std::string& path) = 0;
    // The machine-wide claim on the card whose node is at path (links followed): throws
    // CardInUse while another process holds it; not held when the node is not there.
    virtual CardClaim claim(const CardName& card, const std::string& path) = 0;
    // VIDIOC_S_HW_FREQ_SEEK on a blocking descriptor of its own (a seek blocks until the tuner
    // is through), given up after timeoutMs: 0, -errno, or -ETIMEDOUT. request comes back as
    // the driver left it.
    virtual int hardwareSeek(const std::string& path, v4l2_hw_freq_seek& request,
                             int timeoutMs) = 0;
};

RadioSystemCalls& realRadioSystemCalls();

// One of the tuner's frequency bands (VIDIOC_ENUM_FREQ_BANDS).
struct RadioBand {
    uint32_t lowHz = 0;
    uint32_t highHz = 0;
    bool fm = false;
};

struct RadioDeviceInfo {
    std::string card;   // VIDIOC_QUERYCAP's card name
    std::string tuner;  // tuner 0's name
    uint32_t lowHz = 0;
    uint32_t highHz = 0;
    bool rds = false;  // RDS in block reads
    // The tuner seeks by itself: stopping at the band's edge, or going round it.
    bool seekBounded = false;
    bool seekWraps = false;
    // Empty when the driver lists none (most do not): then only the range above is known.
    std::vector<RadioBand> bands;
    bool hasDeemphasis = false;
};

struct TunerReading {
    uint32_t signal = 0;  // 0 to 65535, as the device reports it
    bool stereo = false;
    // How far off the station the tuner stands (negative: too low), where it says; 0 otherwise.
    int32_t afcHz = 0;
};

// How a hardware seek ended.
enum class SeekOutcome {
    Moved,        // on a station: hz
    Stayed,       // said it was done but stands where it started (vivid does this)
    NoStation,    // searched and found none (ENODATA)
    Failed,       // refused or timed out: error
    Unsupported,  // the tuner cannot seek
    DeviceFailed  // the device itself failed (unplugged ...): RadioDevice::error()
};
struct SeekResult {
    SeekOutcome outcome = SeekOutcome::Unsupported;
    uint32_t hz = 0;
    int error = 0;  // errno for Failed
};

// Below this signal a frequency counts as no station. Drivers that only know "tuned or not"
// answer 0 or 65535; the others scale their field strength so that half scale is a clearly
// received station (vivid: within 25 kHz of one, where it also reports stereo).
inline constexpr uint32_t kNoSignalBelow = 32768;

// "PATH: REASON" for an errno from opening or using the device, with what to do about it.
std::string radioDeviceMessage(const std::string& path, int error, const std::string& group = {});

// One radio device. Every call is one card operation: the dispatch serialises them. A call that
// fails leaves error() set; an unplugged device is closed and opened again on the next action
// (or, for the reads the tray and the scan make, every few seconds), then tuned back to the
// frequency, volume, mute and audio mode it had.
// One card, one owner: before it opens the device it claims it for this process, and keeps the
// claim while the device stays chosen until close(); a claim that is a lock on the node is let
// go while the device is unplugged, and taken again as it is opened again. While another process
// holds it, error() names that process and the claim is tried again as a reopen is.
// Only a radio receiver is driven: a path that is no V4L2 node, or a node that is no radio
// receiver (a camera, a transmitter), is refused once with the reason, holds no claim, and is
// not tried again until it is opened anew.
class RadioDevice {
  public:
    // LookOnly: for listing the devices present, which drives none and so claims none.
    enum class Ownership { Claim, LookOnly };
    explicit RadioDevice(RadioSystemCalls& system = realRadioSystemCalls(),
                         Ownership ownership = Ownership::Claim);
    ~RadioDevice();
    RadioDevice(const RadioDevice&) = delete;
    RadioDevice& operator=(const RadioDevice&) = delete;

    // Opens path, closing what was open. False, with error() set, when it cannot be used.
    bool open(const std::string& path);
    // Closes the device and lets go of its claim.
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // Empty while the device works; otherwise the one message for the user. From any thread:
    // a scan's sampler may change it while the interface reads it.
    std::string error() const;
    // Counts every change of error(), so a view shows a message once.
    uint32_t errorGeneration() const;
    const RadioDeviceInfo& info() const { return info_; }
    // This process holds the card's claim: the device is ours to drive and to read RDS from.
    bool ownsCard() const { return claim_.held(); }
    // The path was refused as no radio receiver: nothing is tried on it until open() again.
    bool refused() const { return refused_; }
    // Runs each time the device has been opened (again), inside the operation that opened it.
    void setOnOpened(std::function<void()> opened) { onOpened_ = std::move(opened); }

    bool tune(uint32_t hz);
    bool setMuted(bool muted);
    // 0 to 15, linearly onto the device's volume range; higher levels count as 15.
    bool setVolume(uint8_t level);
    bool setStereo(bool stereo);
    // The audio mode last asked for, none before the first.
    std::optional<bool> stereoMode() const { return stereo_; }
    std::optional<TunerReading> readTuner();
    // readTuner at most four times a second: a USB receiver answers each over the bus.
    std::optional<TunerReading> recentTuner();
    std::optional<uint32_t> frequency();
    // The device's own mute: its mute control, else the volume at its bottom.
    std::optional<bool> readMuted();
    // The tuner's own seek from where it stands, up or down; round the band when wrap is asked
    // for and the tuner can. Bounded by timeoutMs: a seek that hangs counts as failed.
    SeekResult seek(bool up, bool wrap, int timeoutMs = kSeekTimeoutMs);
    // 50 or 75 (microseconds) where the device has the control; true when it has none.
    bool setDeemphasis(int microseconds);

    static constexpr int64_t kReopenEveryMs = 3000;
    static constexpr int64_t kRecentForMs = 250;
    static constexpr int kSeekTimeoutMs = 8000;

  private:
    // Open, or opened again if it has gone and an attempt is due now.
    bool ready(bool userAction);
    bool openNow();
    bool claimNow();
    void closeDescriptor();
    bool restore();
    bool fail(int error);
    bool refuse(std::string message);
    void setError(std::string message);
    bool setControl(uint32_t id, int32_t value);
    int32_t volumeValue(uint8_t level) const;

    RadioSystemCalls& system_;
    Ownership ownership_;
    std::string path_;
    int fd_ = -1;
    CardClaim claim_;
    std::string claimKey_;  // the name claim_ holds
    std::function<void()> onOpened_;
    mutable std::mutex errorMutex_;
    std::string error_;
    uint32_t errorGeneration_ = 0;
    int64_t lastAttemptMs_ = 0;
    bool refused_ = false;
    RadioDeviceInfo info_;
    uint32_t tunerCapability_ = 0;
    bool hasMute_ = false;
    bool hasVolume_ = false;
    int32_t volumeMin_ = 0, volumeMax_ = 0, volumeStep_ = 1;
    // What was asked for, to restore after a reopen.
    std::optional<uint32_t> hz_;
    std::optional<uint8_t> level_;
    std::optional<int32_t> unmutedVolume_;  // without a mute control and no level set
    bool muted_ = false;
    std::optional<bool> stereo_;
    std::optional<TunerReading> recent_;
    int64_t recentAtMs_ = 0;
};

// A line of `kelvarictl list`: the node and what it says about itself.
struct RadioNode {
    std::string path;
    std::optional<RadioDeviceInfo> info;  // none when it could not be opened
    std::string error;
    bool receiver = true;  // false: refused as no radio receiver, never offered for a choice
};
std::vector<RadioNode> listRadioDevices(RadioSystemCalls& system = realRadioSystemCalls());

}  // namespace kelvari
