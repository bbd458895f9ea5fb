/*
 * Drives a V4L2 radio receiver through a replaceable layer of system calls, which answer -errno
 * instead of setting errno. An action first passes ready(), which opens a lost device again and
 * puts back what was asked for, then issues its ioctl; a failure goes through fail(), which
 * decides whether the device counts as gone. Opening runs in a fixed order: look at the node,
 * claim the card, open it, check that it is a receiver, then read its ranges and controls. The
 * tuner's capability bits from that step set the frequency unit for later conversions, so no
 * frequency may be converted before them.
 */
#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/radio_device/radio_device.h"
#include "platform/radio_device/rds_groups.h"

namespace kelvari {
namespace {

// Every V4L2 node, radio or not, is a character device of this major.
constexpr unsigned kVideoMajor = 81;

// Both tests are needed: block devices have major numbers of their own, so 81 alone would not
// prove a video node, and st_rdev means something only for device files.
bool isVideoNode(const struct stat& st) {
    return S_ISCHR(st.st_mode) && ::major(st.st_rdev) == kVideoMajor;
}

class RealRadioSystemCalls : public RadioSystemCalls {
  public:
    // stat follows links, so a link is judged by its target. A failing stat gives the empty answer
    // too, which leaves it to open() to report the reason.
    std::string nodeKind(const std::string& path) override {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || isVideoNode(st)) return {};
        if (S_ISREG(st.st_mode)) return "a regular file";
        if (S_ISDIR(st.st_mode)) return "a folder";
        if (S_ISBLK(st.st_mode)) return "a block device";
        if (S_ISFIFO(st.st_mode)) return "a pipe";
        if (S_ISSOCK(st.st_mode)) return "a socket";
        return "a character device of another driver (" + std::to_string(::major(st.st_rdev)) +
               ":" + std::to_string(::minor(st.st_rdev)) + ")";
    }
    int open(const std::string& path) override {
        // The node is looked at through a descriptor that opens nothing, then that very node
        // is opened: no other file can be swapped in between.
        const int node = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        if (node < 0) return -errno;
        struct stat st;
        if (::fstat(node, &st) != 0 || !isVideoNode(st)) {
            ::close(node);
            return -ENOTTY;
        }
        const std::string self = "/proc/self/fd/" + std::to_string(node);
        int fd = ::open(self.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        // Saved at once, because the close calls below may overwrite errno before the result is
        // returned.
        int error = errno;
        if (fd < 0 && error == ENOENT) {
            // No /proc: by name, and only the node looked at.
            fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            error = errno;
            // Opening by name again could reach a different file, so the device number must match
            // the node examined first; otherwise the new descriptor is closed and the answer is
            // -ENOTTY.
            struct stat opened;
            if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_rdev != st.st_rdev ||
                            !isVideoNode(opened))) {
                ::close(fd);
                fd = -1;
                error = ENOTTY;
            }
        }
        ::close(node);
        return fd < 0 ? -error : fd;
    }
    void close(int fd) override { ::close(fd); }
    int ioctl(int fd, unsigned long request, void* argument) override {
        // A signal may interrupt the call before it has done its work, so EINTR starts it again
        // and callers never see that error from here.
        int result;
        do result = ::ioctl(fd, request, argument);
        while (result < 0 && errno == EINTR);
        return result < 0 ? -errno : 0;
    }
    long read(int fd, void* buffer, size_t size) override {
        ssize_t result;
        do result = ::read(fd, buffer, size);
        while (result < 0 && errno == EINTR);
        return result < 0 ? -errno : long(result);
    }
    // Unlike ioctl and read, an interrupted wait is not repeated and comes back as -EINTR. A
    // positive answer need not mean data: poll also reports POLLERR and POLLHUP, which nobody has
    // to ask for.
    int poll(int fd, int timeoutMs) override {
        pollfd p{fd, POLLIN, 0};
        const int result = ::poll(&p, 1, timeoutMs);
        if (result < 0) return -errno;
        return result == 0 ? 0 : p.revents;
    }
    std::string groupOf(const std::string& path) override {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return {};
        // A group without an entry in the group database is given by its number, so the answer is
        // empty only when stat fails.
        if (const group* g = ::getgrgid(st.st_gid)) return g->gr_name;
        return std::to_string(st.st_gid);
    }
    std::vector<std::string> radioNodes() override {
        std::vector<std::string> nodes;
        glob_t found{};
        if (::glob("/dev/radio*", 0, nullptr, &found) == 0)
            for (size_t i = 0; i < found.gl_pathc; ++i) nodes.push_back(found.gl_pathv[i]);
        ::globfree(&found);
        // Plain byte order, so /dev/radio10 comes before /dev/radio2.
        std::sort(nodes.begin(), nodes.end());
        return nodes;
    }
    int64_t nowMs() override {
        using namespace std::chrono;
        // The steady clock does not jump when the system time is set, so the waits for reopening
        // and for cached readings keep their length.
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    std::string resolvedPath(const std::string& path) override {
        // With a null buffer realpath allocates the result itself, so it has to be freed after the
        // copy.
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved) return path;
        std::string result = resolved;
        std::free(resolved);
        return result;
    }
    // A lock on the node itself: only who may open it can hold it. Only a V4L2 node is opened
    // for it, the very one looked at: the path may lead elsewhere since it was looked at, and
    // opening some nodes does harm by itself. Anything else is not held; the open says why.
    CardClaim claim(const CardName& card, const std::string& path) override {
        const int node = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        if (node < 0) return claimFile(path, card);  // not there: not held, or why not
        struct stat st;
        const bool video = ::fstat(node, &st) == 0 && isVideoNode(st);
        // This name leads to the examined node only while the descriptor is open, so node is
        // closed after claimFile has returned or thrown, not before.
        const std::string self = "/proc/self/fd/" + std::to_string(node);
        CardClaim claim;
        try {
            // No /proc: by name.
            if (video) claim = claimFile(::access(self.c_str(), F_OK) == 0 ? self : path, card);
        } catch (...) {
            ::close(node);
            throw;
        }
        ::close(node);
        return claim;
    }
    int hardwareSeek(const std::string& path, v4l2_hw_freq_seek& request, int timeoutMs) override {
        // The seek blocks on a descriptor of its own; one that hangs is left to end (and close
        // its descriptor) on its thread while the caller goes on.
        struct Seek {
            std::mutex lock;
            std::condition_variable done;
            bool finished = false;
            int result = 0;
            v4l2_hw_freq_seek request;
        };
        // O_NONBLOCK is left out on purpose here: V4L2 answers a seek on a non-blocking descriptor
        // with EAGAIN instead of waiting for the tuner.
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return -errno;
        // Shared between caller and thread, since after a timeout the caller returns while the
        // thread still writes its result. For the same reason the thread captures by value and
        // works on its own copy of the request.
        auto seek = std::make_shared<Seek>();
        seek->request = request;
        try {
            std::thread([seek, fd] {
                int result;
                do result = ::ioctl(fd, VIDIOC_S_HW_FREQ_SEEK, &seek->request);
                while (result < 0 && errno == EINTR);
                const int error = result < 0 ? -errno : 0;
                ::close(fd);
                // The descriptor is closed before the result is announced, so a caller that sees
                // finished knows the seek no longer holds the device open.
                std::lock_guard guard(seek->lock);
                seek->result = error;
                seek->finished = true;
                seek->done.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            ::close(fd);
            // No thread could be started, so the lambda never ran and the descriptor had to be
            // closed here. seek() reports this as Failed.
            return -EAGAIN;
        }
        std::unique_lock guard(seek->lock);
        // The predicate covers a seek that ends before the wait begins as well as spurious
        // wakeups. On a timeout the caller's request stays as it was.
        if (!seek->done.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                 [&] { return seek->finished; }))
            return -ETIMEDOUT;
        request = seek->request;
        return seek->result;
    }
};

// The driver's names sit in fixed arrays; strnlen stops at the array's end should the terminating
// zero be absent.
std::string text(const uint8_t* bytes, size_t size) {
    return std::string(reinterpret_cast<const char*>(bytes), strnlen((const char*)bytes, size));
}

// The tuner's unit in hertz is 62.5 (LOW), 1 (1HZ) or 62500.
uint64_t toUnits(uint32_t capability, uint32_t hz) {
    // Both divisions round to the nearest unit. 100 MHz in LOW units is (200000000 + 62) / 125 =
    // 1600000; 87.5 MHz in 62500 Hz units is 1400. The 64-bit step keeps the doubling from
    // overflowing.
    if (capability & V4L2_TUNER_CAP_1HZ) return hz;
    if (capability & V4L2_TUNER_CAP_LOW) return (uint64_t(hz) * 2 + 62) / 125;
    return (uint64_t(hz) + 31250) / 62500;
}

// Half hertz are rounded up: one LOW unit gives (125 + 1) / 2 = 63 Hz, which toUnits turns back
// into one unit. Results beyond 32 bits are held at the maximum instead of wrapping to a low
// frequency.
uint32_t toHz(uint32_t capability, uint64_t units) {
    uint64_t hz;
    if (capability & V4L2_TUNER_CAP_1HZ)
        hz = units;
    else if (capability & V4L2_TUNER_CAP_LOW)
        hz = (units * 125 + 1) / 2;
    else
        hz = units * 62500;
    return uint32_t(std::min<uint64_t>(hz, UINT32_MAX));
}

}  // namespace

RadioSystemCalls& realRadioSystemCalls() {
    static RealRadioSystemCalls calls;
    return calls;
}

// error is a positive errno, so callers negate what the system calls return. The group matters
// only for EACCES and EPERM, and nobody is told to join root: that case gets the general advice.
std::string radioDeviceMessage(const std::string& path, int error, const std::string& group) {
    std::string message = path + ": " + std::strerror(error);
    switch (error) {
        case ENOENT:
            return message +
                   " (no radio device there: is the receiver plugged in and its "
                   "driver loaded?)";
        case ENODEV:
        case ENXIO:
            return message + " (the receiver was unplugged or its driver unloaded)";
        case EBUSY:
            return message + " (another program is using it)";
        case EACCES:
        case EPERM:
            if (!group.empty() && group != "root")
                return message + " (join the group '" + group + "' to use it: sudo adduser $USER " +
                       group + ", then log in again)";
            return message + " (ask for read and write access to it)";
        default:
            return message;
    }
}

RadioDevice::RadioDevice(RadioSystemCalls& system, Ownership ownership)
    : system_(system), ownership_(ownership) {}

// Closing goes through system_, which is only a reference, so the system calls object must outlive
// the device.
RadioDevice::~RadioDevice() { close(); }

void RadioDevice::setError(std::string message) {
    std::lock_guard lock(errorMutex_);
    // A retry that fails with the same words leaves the generation alone, so the user is not told
    // again every few seconds. Clearing the message is a change and does count.
    if (message == error_) return;
    error_ = std::move(message);
    ++errorGeneration_;
}

std::string RadioDevice::error() const {
    std::lock_guard lock(errorMutex_);
    return error_;
}

uint32_t RadioDevice::errorGeneration() const {
    std::lock_guard lock(errorMutex_);
    return errorGeneration_;
}

// Settings asked of the previous device are forgotten, so they are not put on the new one. The
// path stays even when opening fails, which lets ready() try it again later.
bool RadioDevice::open(const std::string& path) {
    // The claim is kept when the new path is the same card (claimNow compares).
    closeDescriptor();
    path_ = path;
    refused_ = false;
    hz_.reset();
    level_.reset();
    unmutedVolume_.reset();
    muted_ = false;
    stereo_.reset();
    return openNow();
}

// path_ and the settings asked for stay, so a later action such as tune() claims and opens the
// device again.
void RadioDevice::close() {
    closeDescriptor();
    claim_.release();
    claimKey_.clear();
}

void RadioDevice::closeDescriptor() {
    if (fd_ >= 0) system_.close(fd_);
    fd_ = -1;
    // A cached reading must not outlive the descriptor, or recentTuner() would go on answering for
    // a closed device.
    recent_.reset();
}

// Claims the card path leads to, unless that claim is held already.
bool RadioDevice::claimNow() {
    // Answers true without holding anything, which is why openNow() checks the ownership mode
    // before it insists on a held claim.
    if (ownership_ == Ownership::LookOnly) return true;
    const std::string resolved = system_.resolvedPath(path_);
    CardName card = CardName::device(resolved);
    if (resolved != path_) card.description = "the radio device " + path_ + " (" + resolved + ")";
    if (claim_.held() && claimKey_ == card.key && claim_.coversFile(resolved)) return true;
    // The old card is let go before the new one is asked for, so a claim that throws leaves none
    // held and no key that could match later.
    claim_.release();
    claimKey_.clear();
    try {
        claim_ = system_.claim(card, resolved);
        // Not there yet: the open says so, and the claim is taken once it is.
        if (claim_.held()) claimKey_ = card.key;
        return true;
    } catch (const std::exception& e) {
        setError(e.what());
        return false;
    }
}

// What is no radio receiver stays so: told once, never opened again on its own.
bool RadioDevice::refuse(std::string message) {
    // Always answers false, so callers can return it directly. refused_ stops ready() from trying
    // again, and only open() clears it.
    closeDescriptor();
    claim_.release();
    claimKey_.clear();
    refused_ = true;
    setError(std::move(message));
    return false;
}

bool RadioDevice::openNow() {
    // Noted before anything can fail, so failed attempts count too and background reads wait the
    // full interval after them.
    lastAttemptMs_ = system_.nowMs();
    // Before the claim and the open, each time: the path may lead elsewhere by now.
    if (const std::string kind = system_.nodeKind(path_); !kind.empty())
        return refuse(path_ + " is not a radio device: it is " + kind);
    if (!claimNow()) return false;
    const int fd = system_.open(path_);
    if (fd == -ENOTTY) return refuse(path_ + " is not a radio device");
    if (fd < 0) {
        // The group is looked up only when access was denied, the case where it helps the user.
        setError(radioDeviceMessage(path_, -fd, -fd == EACCES ? system_.groupOf(path_) : ""));
        return false;
    }
    // Stored before the checks below, because closeDescriptor() and refuse() close what fd_ holds.
    fd_ = fd;
    // The node came while it was being claimed: claimed now, or not driven.
    if (ownership_ == Ownership::Claim && !claim_.held() && (!claimNow() || !claim_.held())) {
        closeDescriptor();
        if (error().empty()) setError(path_ + ": cannot be claimed");
        return false;
    }
    v4l2_capability cap{};
    if (int r = system_.ioctl(fd_, VIDIOC_QUERYCAP, &cap); r < 0) {
        // These two errors mean the node does not speak V4L2 and refuse it for good; others are
        // reported and leave the path open to another try.
        if (r == -ENOTTY || r == -EINVAL) return refuse(path_ + " is not a radio device");
        closeDescriptor();
        setError(radioDeviceMessage(path_, -r));
        return false;
    }
    // capabilities describes the whole physical device, device_caps this node alone. On a card
    // with several nodes only the latter tells whether this one is the radio.
    const uint32_t caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_TUNER) || !(caps & V4L2_CAP_RADIO) || (caps & V4L2_CAP_MODULATOR))
        return refuse(path_ + (caps & V4L2_CAP_MODULATOR ? " is a radio transmitter, not a receiver"
                                                         : " is not a radio device"));
    v4l2_tuner tuner{};
    if (int r = system_.ioctl(fd_, VIDIOC_G_TUNER, &tuner); r < 0) {
        closeDescriptor();
        setError(radioDeviceMessage(path_, -r));
        return false;
    }
    tunerCapability_ = tuner.capability;
    info_.card = text(cap.card, sizeof cap.card);
    info_.tuner = text(tuner.name, sizeof tuner.name);
    info_.lowHz = toHz(tunerCapability_, tuner.rangelow);
    info_.highHz = toHz(tunerCapability_, tuner.rangehigh);
    info_.rds = (caps & V4L2_CAP_RDS_CAPTURE) && (tuner.capability & V4L2_TUNER_CAP_RDS_BLOCK_IO);
    info_.seekBounded =
        (caps & V4L2_CAP_HW_FREQ_SEEK) && (tuner.capability & V4L2_TUNER_CAP_HWSEEK_BOUNDED);
    info_.seekWraps =
        (caps & V4L2_CAP_HW_FREQ_SEEK) && (tuner.capability & V4L2_TUNER_CAP_HWSEEK_WRAP);
    // A driver that says it seeks without saying how seeks bounded.
    if ((caps & V4L2_CAP_HW_FREQ_SEEK) && !info_.seekBounded && !info_.seekWraps)
        info_.seekBounded = true;
    info_.bands.clear();
    if (tuner.capability & V4L2_TUNER_CAP_FREQ_BANDS) {
        // The driver ends the list with an error for the first index past it; the limit of 16
        // bounds the loop if it never does. Each band carries its own capability and so its own
        // unit.
        for (uint32_t index = 0; index < 16; ++index) {
            v4l2_frequency_band band{};
            band.tuner = 0;
            band.type = V4L2_TUNER_RADIO;
            band.index = index;
            if (system_.ioctl(fd_, VIDIOC_ENUM_FREQ_BANDS, &band) < 0) break;
            info_.bands.push_back({toHz(band.capability, band.rangelow),
                                   toHz(band.capability, band.rangehigh),
                                   (band.modulation & V4L2_BAND_MODULATION_FM) != 0});
        }
    }

    // Only these two controls matter; whatever else a driver offers is left alone.
    auto query = [&](uint32_t id, v4l2_queryctrl& q) {
        q = {};
        q.id = id;
        return system_.ioctl(fd_, VIDIOC_QUERYCTRL, &q) == 0 &&
               !(q.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY));
    };
    v4l2_queryctrl q;
    hasMute_ = query(V4L2_CID_AUDIO_MUTE, q);
    // A range without width is treated as no volume control: readMuted() would otherwise find the
    // volume at its bottom whatever its value.
    hasVolume_ = query(V4L2_CID_AUDIO_VOLUME, q) && q.maximum > q.minimum;
    if (hasVolume_) {
        volumeMin_ = q.minimum;
        volumeMax_ = q.maximum;
        // volumeValue() divides by the step, so zero must not get through.
        volumeStep_ = q.step > 0 ? q.step : 1;
    }
    info_.hasDeemphasis = query(V4L2_CID_TUNE_DEEMPHASIS, q);
    setError({});
    // During a reopen this runs before restore(), so the callback meets the device before its
    // earlier volume, mute, mode and frequency are back.
    if (onOpened_) onOpened_();
    return true;
}

bool RadioDevice::ready(bool userAction) {
    if (fd_ >= 0) return true;
    if (path_.empty() || refused_) return false;
    if (!userAction && system_.nowMs() - lastAttemptMs_ < kReopenEveryMs) return false;
    return openNow() && restore();
}

// After a reopen: what the device had before it went.
bool RadioDevice::restore() {
    // Volume goes before mute. Without a mute control setVolume() writes nothing while muted_ is
    // set, and setMuted() then takes the volume to its bottom. The calls do not reopen in a
    // circle, as ready() returns at once with a descriptor open.
    if (level_ && !setVolume(*level_)) return false;
    if (muted_ && !setMuted(true)) return false;
    if (stereo_ && !setStereo(*stereo_)) return false;
    if (hz_ && !tune(*hz_)) return false;
    return true;
}

bool RadioDevice::fail(int error) {
    // These errors count as the device being gone, so the next ready() opens it again. After any
    // other error the descriptor stays open and only the message changes.
    if (error == ENODEV || error == ENXIO || error == EIO) {
        closeDescriptor();
        // A lock on the node is a descriptor of it too: a device that is gone comes back only
        // once the last one is closed. Claimed again when it is opened again.
        if (claim_.onFile()) {
            claim_.release();
            claimKey_.clear();
        }
    }
    setError(radioDeviceMessage(path_, error));
    return false;
}

bool RadioDevice::tune(uint32_t hz) {
    // Stored before ready(), which may reopen and restore: that must bring back the new frequency,
    // not the old one. setMuted(), setVolume() and setStereo() keep the same order.
    hz_ = hz;
    if (!ready(true)) return false;
    v4l2_frequency f{};
    f.tuner = 0;
    f.type = V4L2_TUNER_RADIO;
    f.frequency = uint32_t(std::min<uint64_t>(toUnits(tunerCapability_, hz), UINT32_MAX));
    if (int r = system_.ioctl(fd_, VIDIOC_S_FREQUENCY, &f); r < 0) return fail(-r);
    // The cached signal belongs to the frequency just left.
    recent_.reset();
    setError({});
    return true;
}

bool RadioDevice::setControl(uint32_t id, int32_t value) {
    v4l2_control c{};
    c.id = id;
    c.value = value;
    if (int r = system_.ioctl(fd_, VIDIOC_S_CTRL, &c); r < 0) return fail(-r);
    setError({});
    return true;
}

int32_t RadioDevice::volumeValue(uint8_t level) const {
    const int64_t span = int64_t(volumeMax_) - volumeMin_;
    // Rounds to the nearest fifteenth, then to the nearest step. For a range of 0 to 255 in steps
    // of 10, level 8 gives 2047 / 15 = 136, then 140; level 15 gives 255, rounds to 260 and is
    // held at 255.
    int64_t offset = (span * std::min<int>(level, 15) + 7) / 15;
    offset = (offset + volumeStep_ / 2) / volumeStep_ * volumeStep_;
    return int32_t(std::min<int64_t>(volumeMin_ + offset, volumeMax_));
}

bool RadioDevice::setMuted(bool muted) {
    muted_ = muted;
    if (!ready(true)) return false;
    if (hasMute_) return setControl(V4L2_CID_AUDIO_MUTE, muted ? 1 : 0);
    if (!hasVolume_) return true;
    // No mute control: the volume's bottom, and back to the level asked for or, when none was,
    // to where the device stood.
    if (muted && !level_ && !unmutedVolume_) {
        // Read on the first mute only: a second one would find the volume already at its bottom
        // and keep that as the place to return to.
        v4l2_control c{};
        c.id = V4L2_CID_AUDIO_VOLUME;
        if (int r = system_.ioctl(fd_, VIDIOC_G_CTRL, &c); r < 0) return fail(-r);
        unmutedVolume_ = c.value;
    }
    if (muted) return setControl(V4L2_CID_AUDIO_VOLUME, volumeMin_);
    return setControl(V4L2_CID_AUDIO_VOLUME,
                      level_ ? volumeValue(*level_) : unmutedVolume_.value_or(volumeMax_));
}

bool RadioDevice::setVolume(uint8_t level) {
    level_ = level;
    if (!ready(true)) return false;
    // Without a mute control a volume write would end the mute, so the level is only remembered
    // and setMuted(false) applies it.
    if (!hasVolume_ || (muted_ && !hasMute_)) return true;
    return setControl(V4L2_CID_AUDIO_VOLUME, volumeValue(level));
}

bool RadioDevice::setStereo(bool stereo) {
    stereo_ = stereo;
    if (!ready(true)) return false;
    v4l2_tuner t{};
    t.index = 0;
    t.audmode = stereo ? V4L2_TUNER_MODE_STEREO : V4L2_TUNER_MODE_MONO;
    if (int r = system_.ioctl(fd_, VIDIOC_S_TUNER, &t); r < 0) return fail(-r);
    setError({});
    return true;
}

std::optional<TunerReading> RadioDevice::readTuner() {
    // Not a user action, so while the device is gone this gives nothing until the next reopen is
    // due.
    if (!ready(false)) return std::nullopt;
    v4l2_tuner t{};
    t.index = 0;
    if (int r = system_.ioctl(fd_, VIDIOC_G_TUNER, &t); r < 0) {
        fail(-r);
        return std::nullopt;
    }
    // The AFC in the tuner's own frequency unit, the one unit the API gives.
    const int64_t afcUnits = t.afc;
    // toHz() takes unsigned units, so the magnitude is converted and the sign put back: -2 LOW
    // units become -125 Hz.
    const int64_t afcHz = afcUnits < 0 ? -int64_t(toHz(tunerCapability_, uint64_t(-afcUnits)))
                                       : int64_t(toHz(tunerCapability_, uint64_t(afcUnits)));
    TunerReading reading{uint32_t(std::clamp<int32_t>(t.signal, 0, 65535)),
                         (t.rxsubchans & V4L2_TUNER_SUB_STEREO) != 0,
                         int32_t(std::clamp<int64_t>(afcHz, INT32_MIN, INT32_MAX))};
    recent_ = reading;
    recentAtMs_ = system_.nowMs();
    return reading;
}

std::optional<TunerReading> RadioDevice::recentTuner() {
    if (recent_ && system_.nowMs() - recentAtMs_ < kRecentForMs) return recent_;
    return readTuner();
}

std::optional<uint32_t> RadioDevice::frequency() {
    if (!ready(true)) return std::nullopt;
    v4l2_frequency f{};
    f.tuner = 0;
    if (int r = system_.ioctl(fd_, VIDIOC_G_FREQUENCY, &f); r < 0) {
        fail(-r);
        return std::nullopt;
    }
    return toHz(tunerCapability_, f.frequency);
}

std::optional<bool> RadioDevice::readMuted() {
    if (!ready(true)) return std::nullopt;
    // With neither control the device cannot be silenced from here, so it counts as not muted.
    if (!hasMute_ && !hasVolume_) return false;
    v4l2_control c{};
    c.id = hasMute_ ? V4L2_CID_AUDIO_MUTE : V4L2_CID_AUDIO_VOLUME;
    if (int r = system_.ioctl(fd_, VIDIOC_G_CTRL, &c); r < 0) {
        fail(-r);
        return std::nullopt;
    }
    return hasMute_ ? c.value != 0 : c.value <= volumeMin_;
}

// The outcome comes from comparing the frequency before and after, not from the driver's word
// alone. A tuner that only wraps is asked to wrap even when wrap is false.
SeekResult RadioDevice::seek(bool up, bool wrap, int timeoutMs) {
    if (!ready(true)) return {SeekOutcome::DeviceFailed};
    if (!info_.seekBounded && !info_.seekWraps) return {SeekOutcome::Unsupported};
    const auto before = frequency();
    if (!before) return {SeekOutcome::DeviceFailed};
    v4l2_hw_freq_seek request{};
    request.tuner = 0;
    request.type = V4L2_TUNER_RADIO;
    request.seek_upward = up ? 1 : 0;
    // Only what the tuner can: a bounded-only tuner refuses a wrap (EINVAL) and the other way.
    request.wrap_around = (wrap && info_.seekWraps) || !info_.seekBounded ? 1 : 0;
    const int r = system_.hardwareSeek(path_, request, timeoutMs);
    // Dropped whatever the result, since even a failed or timed-out seek may have moved the tuner.
    recent_.reset();
    if (r == -ENODEV || r == -ENXIO || r == -EIO) {
        fail(-r);
        return {SeekOutcome::DeviceFailed};
    }
    if (r == -ENODATA) return {SeekOutcome::NoStation};
    if (r < 0) return {SeekOutcome::Failed, 0, -r};
    const auto after = frequency();
    if (!after) return {SeekOutcome::DeviceFailed};
    if (*after == *before) return {SeekOutcome::Stayed, *after};
    // The station found becomes the frequency to restore after a reopen, as if tune() had been
    // asked for it.
    hz_ = *after;
    return {SeekOutcome::Moved, *after};
}

// Values other than 75 select 50. The choice is not remembered, so restore() does not bring it
// back.
bool RadioDevice::setDeemphasis(int microseconds) {
    if (!ready(true)) return false;
    if (!info_.hasDeemphasis) return true;
    return setControl(V4L2_CID_TUNE_DEEMPHASIS,
                      microseconds == 75 ? V4L2_DEEMPHASIS_75_uS : V4L2_DEEMPHASIS_50_uS);
}

std::vector<RadioNode> listRadioDevices(RadioSystemCalls& system) {
    std::vector<RadioNode> nodes;
    for (const std::string& path : system.radioNodes()) {
        // Lives for one turn of the loop, so each node is closed before the next is opened, and
        // looking without a claim lets cards held by another process be listed too.
        RadioDevice device(system, RadioDevice::Ownership::LookOnly);
        RadioNode node{path, std::nullopt, {}};
        if (device.open(path))
            node.info = device.info();
        else
            node.error = device.error();
        // A node that failed for another reason, such as missing permission, still counts as a
        // receiver and carries its error.
        node.receiver = !device.refused();
        nodes.push_back(std::move(node));
    }
    return nodes;
}

}  // namespace kelvari
