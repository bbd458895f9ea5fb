#pragma once
// Sound devices for the forwarder's tests. The capture device delivers a ramp (frame n holds n,
// wrapped to 16 bits, on every channel) one period per read and fails where the test says; each
// read is one period of time, in which the output plays period * outputSpeed frames of what is
// queued. So clocks that drift apart, underruns and vanishing devices are all scripted.
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/sound_device.h"

namespace kelvari {

struct FakeSoundWorld {
    std::mutex mutex;
    unsigned channels = 2;
    unsigned long period = 480;
    // Capture: the read (counted from 0) at which each error is returned instead of sound.
    std::map<unsigned long, int> captureErrors;
    // From this read on every read fails with -ENODEV: the device went away.
    unsigned long captureVanishesAt = 1000000;
    // From this read on every read gives nothing, as a device that stopped answering.
    unsigned long captureStallsAt = 1000000;
    unsigned long reads = 0;
    // How long a read takes: zero runs the clock as fast as the forwarder reads.
    std::chrono::microseconds readTakes{0};
    uint32_t nextFrame = 0;
    // Output.
    double outputSpeed = 1.0;  // frames played per frame captured
    unsigned long startFrames = 0;
    bool playing = false;
    double queue = 0;
    bool underrun = false;
    unsigned long outputVanishesAfterWrites = 1000000;
    unsigned long outputStallsAfterWrites = 1000000;  // then it takes nothing
    unsigned long writes = 0;
    std::vector<int16_t> heard;  // what was written, in order
    bool keepHeard = true;       // off for long runs: only counted then
    uint64_t heardFrames = 0;
    std::vector<std::string> opened;
    std::map<std::string, int> openErrors;  // device -> errno its open fails with
    std::vector<SoundDeviceName> captureDevices, playbackDevices;  // what devices() lists

    void advance() {  // one period passes
        if (!playing) return;
        queue -= double(period) * outputSpeed;
        if (queue < 0) {
            queue = 0;
            playing = false;
            underrun = true;
        }
    }
};

class FakeCapture : public PcmStream {
  public:
    explicit FakeCapture(FakeSoundWorld& w) : w_(w) {}
    long read(int16_t* frames, unsigned long count) override {
        if (w_.readTakes.count()) std::this_thread::sleep_for(w_.readTakes);
        std::lock_guard lock(w_.mutex);
        const unsigned long n = w_.reads++;
        w_.advance();
        if (n >= w_.captureVanishesAt) return -ENODEV;
        if (n >= w_.captureStallsAt) return 0;
        if (auto e = w_.captureErrors.find(n); e != w_.captureErrors.end()) {
            w_.nextFrame += uint32_t(w_.period);  // that sound is lost
            return -e->second;
        }
        count = std::min(count, w_.period);
        for (unsigned long i = 0; i < count; ++i, ++w_.nextFrame)
            for (unsigned c = 0; c < w_.channels; ++c)
                frames[i * w_.channels + c] = int16_t(1 + w_.nextFrame % 30000);
        return long(count);
    }
    long write(const int16_t*, unsigned long) override { return -EINVAL; }
    long queued() override { return -EINVAL; }
    int recover(int error) override { return error == -EPIPE ? 0 : error; }
    std::string describe(int error) const override { return std::strerror(-error); }
    unsigned periodFrames() const override { return unsigned(w_.period); }

  private:
    FakeSoundWorld& w_;
};

class FakeOutput : public PcmStream {
  public:
    explicit FakeOutput(FakeSoundWorld& w) : w_(w) {}
    long read(int16_t*, unsigned long) override { return -EINVAL; }
    long write(const int16_t* frames, unsigned long count) override {
        std::lock_guard lock(w_.mutex);
        if (++w_.writes > w_.outputVanishesAfterWrites) return -ENODEV;
        if (w_.writes > w_.outputStallsAfterWrites) return 0;
        if (w_.underrun) return -EPIPE;
        if (w_.keepHeard) w_.heard.insert(w_.heard.end(), frames, frames + count * w_.channels);
        w_.heardFrames += count;
        w_.queue += double(count);
        if (!w_.playing && w_.queue >= double(w_.startFrames)) w_.playing = true;
        return long(count);
    }
    long queued() override {
        std::lock_guard lock(w_.mutex);
        if (w_.underrun) return -EPIPE;
        return long(std::lround(w_.queue));
    }
    int recover(int error) override {
        std::lock_guard lock(w_.mutex);
        if (error != -EPIPE) return error;
        w_.underrun = false;
        return 0;
    }
    std::string describe(int error) const override { return std::strerror(-error); }
    unsigned periodFrames() const override { return unsigned(w_.period); }

  private:
    FakeSoundWorld& w_;
};

class FakeSoundSystem : public SoundSystem {
  public:
    explicit FakeSoundSystem(FakeSoundWorld& w) : w_(w) {}
    std::unique_ptr<PcmStream> open(const std::string& device, SoundDirection direction,
                                    const SoundFormat& format, unsigned, unsigned,
                                    unsigned long startFrames) override {
        std::lock_guard lock(w_.mutex);
        if (auto e = w_.openErrors.find(device); e != w_.openErrors.end())
            throw SoundError("cannot open '" + device + "': " + std::strerror(e->second));
        w_.opened.push_back(device);
        w_.channels = format.channels;
        if (direction == SoundDirection::Capture) return std::make_unique<FakeCapture>(w_);
        w_.startFrames = startFrames;
        return std::make_unique<FakeOutput>(w_);
    }

    std::vector<SoundDeviceName> devices(SoundDirection direction) override {
        std::lock_guard lock(w_.mutex);
        return direction == SoundDirection::Capture ? w_.captureDevices : w_.playbackDevices;
    }

  private:
    FakeSoundWorld& w_;
};

}  // namespace kelvari
