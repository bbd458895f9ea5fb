#include "platform/sound/sound_forwarder.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace kelvari {
namespace {

bool isXrun(long error) { return error == -EPIPE || error == -kSoundSuspended; }

// A device that moves nothing for this many calls in a row (each waits up to a fraction of a
// second) has stopped answering.
constexpr int kSilentCalls = 25;
constexpr unsigned kUnheardPeriods = 10;

}  // namespace

SoundForwarder::SoundForwarder(SoundSystem& system, ForwardingOptions options, Ended ended, Tap tap)
    : options_(std::move(options)), ended_(std::move(ended)), tap_(std::move(tap)) {
    // A block waits a capture period before it is read: that part of the delay is not queued.
    const unsigned queuedMs =
        options_.latencyMs - std::min(options_.periodMs, options_.latencyMs / 2);
    latencyFrames_ = options_.format.rate * queuedMs / 1000;
    // Opening may take a while through a sound server: on the thread too, not the caller's.
    thread_ = std::thread([this, &system] {
        if (open(system)) run();
    });
}

bool SoundForwarder::open(SoundSystem& system) {
    try {
        // A capture buffer of several periods rides out a late thread without an overrun.
        // Nothing heard (a recording alone): no delay to keep short, so periods ten times as
        // long wake the thread, and the recorder's, a tenth as often.
        const unsigned periodMs =
            options_.output.empty() ? kUnheardPeriods * options_.periodMs : options_.periodMs;
        capture_ = system.open(options_.source, SoundDirection::Capture, options_.format, periodMs,
                               std::max(8 * periodMs, 100u), 0);
        if (!options_.output.empty()) {
            // Room for twice the target, so a write never waits on a queue we keep shorter.
            output_ = system.open(options_.output, SoundDirection::Playback, options_.format,
                                  options_.periodMs, 2 * options_.latencyMs + 4 * options_.periodMs,
                                  latencyFrames_);
        }
    } catch (const SoundError& e) {
        capture_.reset();
        finish(e.what());
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        started_ = true;
    }
    endedSignal_.notify_all();
    return true;
}

bool SoundForwarder::waitForStart() {
    std::unique_lock lock(mutex_);
    endedSignal_.wait(lock, [this] { return started_ || ended_flag_; });
    return started_;
}

SoundForwarder::~SoundForwarder() { stop(); }

void SoundForwarder::setTap(Tap tap) {
    std::lock_guard lock(tapMutex_);
    tap_ = std::move(tap);
}

void SoundForwarder::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

bool SoundForwarder::waitForEnd(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return endedSignal_.wait_for(lock, timeout, [this] { return ended_flag_; });
}

bool SoundForwarder::running() const {
    std::lock_guard lock(mutex_);
    return !ended_flag_;
}

std::string SoundForwarder::endMessage() const {
    std::lock_guard lock(mutex_);
    return endMessage_;
}

ForwardingStats SoundForwarder::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

void SoundForwarder::finish(std::string message) {
    {
        std::lock_guard lock(mutex_);
        ended_flag_ = true;
        endMessage_ = message;
    }
    endedSignal_.notify_all();
    if (!message.empty() && ended_) ended_(message);
}

bool SoundForwarder::play(const int16_t* frames, size_t count) {
    const unsigned channels = options_.format.channels;
    const long queued = output_->queued();
    if (queued >= 0) {
        // Trim the block when the queue would pass the target by more than a few periods: the
        // source's clock runs faster than the output's.
        const unsigned long slack = 3ul * output_->periodFrames();
        const unsigned long after = (unsigned long)queued + count;
        if (after > latencyFrames_ + slack) {
            const size_t drop = std::min(count, size_t(after - latencyFrames_));
            frames += drop * channels;
            count -= drop;
            std::lock_guard lock(mutex_);
            stats_.droppedFrames += drop;
        }
        std::lock_guard lock(mutex_);
        stats_.maxQueued = std::max(stats_.maxQueued, queued);
    }
    int idle = 0;
    for (int attempt = 0; count > 0 && !stopping_;) {
        const long written = output_->write(frames, count);
        if (written == 0 && ++idle >= kSilentCalls) {
            finish("The sound output '" + options_.output + "' stopped answering.");
            return false;
        }
        if (written >= 0) {
            frames += size_t(written) * channels;
            count -= size_t(written);
            if (written > 0) idle = 0;
            continue;
        }
        ++attempt;
        const int recovered = isXrun(written) ? output_->recover(int(written)) : int(written);
        if (recovered < 0 || attempt > 4) {
            finish("The sound output '" + options_.output +
                   "' stopped: " + output_->describe(int(recovered < 0 ? recovered : written)));
            return false;
        }
        // Refill to the target at once, so one underrun does not start a run of them.
        const size_t pad = latencyFrames_ > count ? latencyFrames_ - count : 0;
        const std::vector<int16_t> silence(pad * channels, 0);
        if (pad > 0 && output_->write(silence.data(), pad) < 0) continue;
        std::lock_guard lock(mutex_);
        ++stats_.underruns;
        stats_.paddedFrames += pad;
    }
    return true;
}

void SoundForwarder::run() {
    const unsigned channels = options_.format.channels;
    const unsigned long period = std::max(1u, capture_->periodFrames());
    std::vector<int16_t> block(period * channels);
    int failuresInARow = 0;
    int idle = 0;
    while (!stopping_) {
        const long got = capture_->read(block.data(), period);
        if (got < 0) {
            const int recovered = isXrun(got) ? capture_->recover(int(got)) : int(got);
            // A device that keeps overrunning without delivering anything is as good as gone.
            if (recovered < 0 || ++failuresInARow > 50) {
                finish("The sound source '" + options_.source +
                       "' stopped: " + capture_->describe(int(recovered < 0 ? recovered : got)));
                return;
            }
            std::lock_guard lock(mutex_);
            ++stats_.overruns;
            continue;
        }
        failuresInARow = 0;
        if (got == 0) {
            if (++idle >= kSilentCalls) {
                finish("The sound source '" + options_.source + "' stopped delivering sound.");
                return;
            }
            continue;
        }
        idle = 0;
        {
            std::lock_guard lock(mutex_);
            stats_.frames += uint64_t(got);
        }
        {
            std::lock_guard lock(tapMutex_);
            if (tap_) tap_(block.data(), size_t(got));
        }
        if (output_ && !play(block.data(), size_t(got))) return;
    }
    finish("");
}

}  // namespace kelvari
