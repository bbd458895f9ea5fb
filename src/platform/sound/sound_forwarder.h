#pragma once
// Copies a capture device to an output on a thread of its own, keeping the delay near a target:
// when the two clocks drift apart the output's queue is trimmed or refilled, never left to grow;
// overruns and underruns are recovered in place. What is captured can also go to a tap (the
// recorder), with or without an output.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sound/sound_device.h"

namespace kelvari {

struct ForwardingOptions {
    std::string source;  // a capture device
    std::string output;  // a playback device; empty: capture for the tap only
    SoundFormat format;
    unsigned periodMs = 10;
    // The delay from the source to the output: the output keeps it queued less the capture
    // period, which the block spends on its way before it is written.
    unsigned latencyMs = 80;
};

struct ForwardingStats {
    uint64_t frames = 0;  // captured
    uint64_t overruns = 0;
    uint64_t underruns = 0;
    uint64_t droppedFrames = 0;  // trimmed so the delay does not grow
    uint64_t paddedFrames = 0;   // silence after an underrun
    long maxQueued = 0;          // the output's deepest queue, frames
};

class SoundForwarder {
  public:
    // Receives every captured block on the forwarding thread; must not block.
    using Tap = std::function<void(const int16_t* frames, size_t count)>;
    // Called once on the forwarding thread when forwarding ends by itself, with why.
    using Ended = std::function<void(const std::string& message)>;

    // Opens the devices and forwards, on its own thread; a device that cannot be opened ends
    // it with the reason. system must outlive the forwarder.
    SoundForwarder(SoundSystem& system, ForwardingOptions options, Ended ended = {}, Tap tap = {});
    ~SoundForwarder();
    SoundForwarder(const SoundForwarder&) = delete;
    SoundForwarder& operator=(const SoundForwarder&) = delete;

    void setTap(Tap tap);
    // Waits until the devices are open (true) or could not be (false, endMessage says why).
    bool waitForStart();
    // Stops and waits for the thread (at most about one period).
    void stop();
    // Waits for forwarding to end by itself; true when it has.
    bool waitForEnd(std::chrono::milliseconds timeout);
    bool running() const;
    // Empty while running or after stop(); why it ended otherwise.
    std::string endMessage() const;
    ForwardingStats stats() const;
    const ForwardingOptions& options() const { return options_; }

  private:
    bool open(SoundSystem& system);
    void run();
    void finish(std::string message);
    // False when the output failed for good.
    bool play(const int16_t* frames, size_t count);

    ForwardingOptions options_;
    Ended ended_;
    std::unique_ptr<PcmStream> capture_;
    std::unique_ptr<PcmStream> output_;
    unsigned long latencyFrames_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable endedSignal_;
    bool started_ = false;
    bool ended_flag_ = false;
    std::string endMessage_;
    ForwardingStats stats_;
    std::mutex tapMutex_;
    Tap tap_;
    std::thread thread_;
};

}  // namespace kelvari
