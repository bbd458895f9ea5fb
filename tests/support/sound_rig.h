#pragma once
// The receiver with sound: the fake devices, a queue standing in for the event loop, a clock and
// a music folder of its own, removed at the end.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "support/fake_receiver_view.h"
#include "support/fake_sound_system.h"
#include "support/posted_calls.h"
#ifndef _WIN32
#include "support/slow_disk.h"
#endif

namespace kelvari::testing {

using namespace std::chrono_literals;

struct SoundRig : ReceiverRig {
    FakeSoundWorld world;
    FakeSoundSystem system{world};
    PostedCalls posted;
    std::chrono::steady_clock::time_point now{};
#ifndef _WIN32
    SlowDisk disk;  // open unless a test shuts it
#endif
    std::filesystem::path music =
        std::filesystem::temp_directory_path() /
        ("kelvari-receiver-sound-" + std::to_string(reinterpret_cast<uintptr_t>(this)));

    SoundRig() {
        world.readTakes = 1ms;
        moreDeps = [this](ReceiverDeps& d) {
            d.soundSystem = &system;
            d.postFromAnyThread = posted.post();
            d.musicFolder = [this] { return music.string(); };
            d.localTime = [] {
                std::tm t{};
                t.tm_year = 126;
                t.tm_mon = 11;
                t.tm_mday = 24;
                t.tm_hour = 22;
                return t;
            };
            d.sleepClock = [this] { return now; };
#ifndef _WIN32
            d.recordingFile = [this](const std::string& path) { return disk.file(path); };
#endif
        };
    }
    ~SoundRig() {
        // The receiver's forwarder uses the fake devices, which go before the base's members.
        receiver.reset();
        std::filesystem::remove_all(music);
    }
    // Until a sound thread has posted something, which is not run yet.
    bool waitForPost() { return posted.waitForPost(); }
    bool pumpUntil(const std::function<bool()>& pred) { return posted.runUntil(pred); }
};

}  // namespace kelvari::testing
