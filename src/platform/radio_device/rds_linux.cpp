/*
 * Turns raw RDS blocks from a radio device into an RdsInfo other threads can look at. The
 * monitor's thread drives a reader, which polls and reads its own descriptor and passes the bytes
 * to a decoder; that feeds each block both to libv4l2rds and to the group assembler. The library
 * is loaded at run time, and a failure to load it surfaces as the reader's error. Callers leave
 * requests as flags under the monitor's lock, and the thread alone touches the reader.
 */
#include <dlfcn.h>
#include <libv4l2rds.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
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
#include <type_traits>

#include "platform/radio_device/rds.h"

namespace kelvari {

namespace {

// libv4l2rds is opened by the first decoder, not when the program starts: a run that reads no
// RDS (kelvarictl tuning a device) maps only the C library.
struct RdsLibrary {
    decltype(&v4l2_rds_create) create = nullptr;
    decltype(&v4l2_rds_destroy) destroy = nullptr;
    decltype(&v4l2_rds_reset) reset = nullptr;
    decltype(&v4l2_rds_add) add = nullptr;
    decltype(&v4l2_rds_get_pty_str) ptyName = nullptr;
    std::string error;  // why it cannot be used; empty when it can
};

const RdsLibrary& rdsLibrary() {
    // Initialised once even when several threads arrive together. A failed load is kept as well,
    // so it is not tried again while the program runs.
    static const RdsLibrary library = [] {
        constexpr const char* soname = "libv4l2rds.so.0";
        RdsLibrary l;
        void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            l.error = std::string("cannot load the RDS library ") + soname + " (" +
                      (why ? why : "not found") + ")";
            return l;
        }
        const auto resolve = [&](const char* name, auto& call) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(handle, name));
            // The first missing name is the one reported; later ones don't overwrite it.
            if (!call && l.error.empty())
                l.error = std::string("the RDS library ") + soname + " has no " + name +
                          ": install a newer one";
        };
        resolve("v4l2_rds_create", l.create);
        resolve("v4l2_rds_destroy", l.destroy);
        resolve("v4l2_rds_reset", l.reset);
        resolve("v4l2_rds_add", l.add);
        resolve("v4l2_rds_get_pty_str", l.ptyName);
        return l;
    }();
    return library;
}

}  // namespace

RdsDecoder::RdsDecoder(bool rbds) : handle_(nullptr) {
    // Leaves handle_ null, which the other methods check, so an unusable decoder ignores blocks
    // instead of crashing.
    if (!rdsLibrary().error.empty()) return;
    handle_ = rdsLibrary().create(rbds);
    if (!handle_) throw std::bad_alloc();
}

RdsDecoder::~RdsDecoder() {
    if (handle_) rdsLibrary().destroy(handle_);
}

const std::string& RdsDecoder::unusable() const { return rdsLibrary().error; }

void RdsDecoder::reset() {
    if (handle_) rdsLibrary().reset(handle_, true);
    texts_.reset();
    groups_ = {};
    info_ = {};
}

void RdsDecoder::setRbds(bool rbds) {
    if (!handle_ || handle_->is_rbds == rbds) return;
    // The table is chosen when a handle is created, so switching needs a new one. It is made
    // before the old one goes: if creation throws, the decoder still holds a valid handle.
    v4l2_rds* fresh = rdsLibrary().create(rbds);
    if (!fresh) throw std::bad_alloc();
    rdsLibrary().destroy(handle_);
    handle_ = fresh;
    texts_.reset();
    info_ = {};
}

void RdsDecoder::add(const uint8_t* blocks, size_t bytes) {
    if (!handle_) return;
    // Only whole blocks count: of 7 bytes, two blocks are decoded and the last byte is dropped.
    for (size_t at = 0; at + 3 <= bytes; at += 3) {
        v4l2_rds_data block{blocks[at], blocks[at + 1], blocks[at + 2]};
        rdsLibrary().add(handle_, &block);
        // libv4l2rds gives the fields it keeps (PI, PTY, TP, TA); the texts are built here
        // from the groups, so only whole ones are shown, and the clock too: libv4l2rds reads
        // the station's local time as if it were this machine's.
        if (const auto group = groups_.add(blocks[at], blocks[at + 1], blocks[at + 2]))
            texts_.add(*group);
    }
    // A field whose bit is not set keeps its earlier value in info_.
    const uint32_t valid = handle_->valid_fields;
    if (valid & V4L2_RDS_PI) info_.pi = handle_->pi;
    if (valid & V4L2_RDS_PTY) {
        info_.pty = handle_->pty;
        // Type 0 means no programme type, so its name stays empty.
        const char* name = handle_->pty ? rdsLibrary().ptyName(handle_) : nullptr;
        info_.ptyName = name ? name : "";
    }
    if (valid & V4L2_RDS_TP) info_.tp = handle_->tp;
    if (valid & V4L2_RDS_TA) info_.ta = handle_->ta;
    info_.clock = texts_.clock();
    info_.ps = texts_.serviceName();
    info_.stablePs = texts_.stableServiceName();
    info_.psScrolls = texts_.serviceNameScrolls();
    info_.rt = texts_.radioText();
    info_.artist = texts_.artist();
    info_.title = texts_.title();
}

RdsReader::RdsReader(std::string path, RadioSystemCalls& system)
    : path_(std::move(path)), system_(system) {}

RdsReader::~RdsReader() {
    if (fd_ >= 0) system_.close(fd_);
}

// Closes the descriptor and marks it -1, so the next readSome() opens the device afresh. Returns
// false for callers to pass straight on.
bool RdsReader::failed(int error) {
    errorNumber_ = error;
    error_ = radioDeviceMessage(path_, error, error == EACCES ? system_.groupOf(path_) : "");
    if (fd_ >= 0) system_.close(fd_);
    fd_ = -1;
    return false;
}

// The system calls report failure as a negated errno. A timeout or an interrupted poll counts as
// success with no new blocks, and clears an earlier error.
bool RdsReader::readSome(int ms) {
    if (!decoder_.unusable().empty()) {
        errorNumber_ = ELIBACC;
        error_ = path_ + ": " + decoder_.unusable();
        return false;
    }
    if (fd_ < 0) {
        const int fd = system_.open(path_);
        if (fd < 0) return failed(-fd);
        fd_ = fd;
    }
    const int events = system_.poll(fd_, ms);
    if (events < 0 && events != -EINTR) return failed(-events);
    if (events <= 0) {
        error_.clear();
        errorNumber_ = 0;
        return true;
    }
    // Room for 64 whole blocks, which is 16 groups.
    uint8_t buffer[3 * 64];
    long got = system_.read(fd_, buffer, sizeof buffer);
    // Nothing to read although poll woke us: an error or a hang-up, not data to wait for.
    if (got == -EAGAIN && (events & (POLLERR | POLLHUP | POLLNVAL))) got = -ENODEV;
    if (got == -EAGAIN) {
        error_.clear();
        errorNumber_ = 0;
        return true;
    }
    // Busy: another descriptor holds the stream. Gone: a later call opens it again.
    if (got <= 0) return failed(got == 0 ? ENODEV : int(-got));
    decoder_.add(buffer, size_t(got));
    error_.clear();
    errorNumber_ = 0;
    return true;
}

bool RdsReader::readFor(int ms) {
    return readUntil(ms, [](const RdsInfo& info) { return info.complete(); });
}

bool RdsReader::readUntil(int ms, const std::function<bool(const RdsInfo&)>& done) {
    const int64_t end = system_.nowMs() + ms;
    do {
        // Clamped at 0 because a negative timeout makes poll wait without limit: with end at 1500
        // and the clock at 1510 it passes 0, not -10. The loop reads at least once, even for ms of
        // 0.
        if (!readSome(int(std::max<int64_t>(0, end - system_.nowMs())))) return false;
    } while (!done(info()) && system_.nowMs() < end);
    return true;
}

RdsMonitor::RdsMonitor(RadioSystemCalls& system) : system_(system) {
    thread_ = std::thread([this] { run(); });
}

RdsMonitor::~RdsMonitor() {
    {
        std::lock_guard guard(lock_);
        // Set under the lock, so the wake-up cannot fall between the thread's check of its
        // condition and its sleep.
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void RdsMonitor::watch(const std::string& path) {
    {
        std::lock_guard guard(lock_);
        if (path == path_) return;
        path_ = path;
        pathChanged_ = true;
    }
    wake_.notify_all();
}

void RdsMonitor::stationChanged() {
    {
        std::lock_guard guard(lock_);
        forget_ = true;
        // The window and the hint look before the thread wakes: none of the old station's.
        if (current_ != RdsInfo{}) {
            current_ = {};
            generation_.fetch_add(1);
        }
    }
    wake_.notify_all();
}

void RdsMonitor::setRbds(bool rbds) {
    {
        std::lock_guard guard(lock_);
        if (rbds == rbds_) return;
        rbds_ = rbds;
        // What is shown stays until the thread takes up the flag, unlike in stationChanged().
        forget_ = true;
    }
    wake_.notify_all();
}

RdsInfo RdsMonitor::current() const {
    std::lock_guard guard(lock_);
    return current_;
}

void RdsMonitor::run() {
    std::unique_ptr<RdsReader> reader;
    std::unique_lock guard(lock_);
    // Needs the lock held. An equal result leaves the generation alone, so views don't redraw for
    // nothing.
    auto publish = [&](const RdsInfo& info) {
        if (info == current_) return;
        current_ = info;
        generation_.fetch_add(1);
    };
    while (!stop_) {
        if (pathChanged_) {
            pathChanged_ = false;
            reader = path_.empty() ? nullptr : std::make_unique<RdsReader>(path_, system_);
            if (reader) reader->setRbds(rbds_);
            publish({});
        }
        if (!reader) {
            // Without a device there is nothing to retry, so this sleeps with no timeout; a
            // forget_ set meanwhile waits for the next reader.
            wake_.wait(guard, [&] { return stop_ || pathChanged_; });
            continue;
        }
        if (forget_) {
            forget_ = false;
            // Needed besides setRbds(), which does nothing when the table is unchanged.
            reader->reset();
            reader->setRbds(rbds_);
            publish({});
        }
        // Unlocked so that current() and the setters never wait on the device.
        guard.unlock();
        const bool read = reader->readSome(0);
        guard.lock();
        if (forget_) continue;  // decoded from the old station: dropped above
        // After a path change during the read, this may store the old device's result, but
        // wait_for then returns without releasing the lock and the next pass clears it before
        // current() can see it.
        publish(read ? reader->info() : RdsInfo{});
        // 64 blocks per 250 ms allow 256 a second, while RDS sends about 46 (1187.5 bits a second
        // in 26-bit blocks).
        const int waitMs = read ? kReadEveryMs : kRetryEveryMs;
        wake_.wait_for(guard, std::chrono::milliseconds(waitMs),
                       [&] { return stop_ || pathChanged_ || forget_; });
    }
}

}  // namespace kelvari
