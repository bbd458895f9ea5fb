#pragma once
// A slow disk for the recorder: while its gate is shut, a recording's writes and its close (the
// flush to the disk) wait there, as on a USB stick or a network share that takes seconds, until
// the test opens it. Writes on the thread that made the file (the header, as a recording starts)
// pass, so only the recorder's own thread is held. Writes and closes may be made to fail.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/sound/sound_recorder.h"
#include "support/forwarding_file.h"

namespace kelvari {

class SlowDisk {
  public:
    void shut() {
        std::lock_guard lock(mutex_);
        shut_ = true;
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            shut_ = false;
        }
        changed_.notify_all();
    }
    // What a close answers once through the gate: 0, or a negative errno (a flush that fails).
    void failCloses(int error) {
        std::lock_guard lock(mutex_);
        closeAnswer_ = error;
    }
    // What the recorder's writes answer from now on: 0 (they are made), or a negative errno.
    void failWrites(int error) {
        std::lock_guard lock(mutex_);
        writeAnswer_ = error;
    }
    // Until something for path waits at the shut gate; false after some seconds.
    bool waitUntilHeld(const std::string& path) {
        return waitFor([&] { return held_.count(path) > 0; });
    }
    // Until path has been closed; false after some seconds.
    bool waitUntilClosed(const std::string& path) {
        return waitFor([&] { return closed_.count(path) > 0; });
    }
    bool closed(const std::string& path) {
        std::lock_guard lock(mutex_);
        return closed_.count(path) > 0;
    }
    // For RadioSound's and the receiver's MakeFile.
    std::unique_ptr<RecordingFile> file(const std::string& path) {
        return std::make_unique<File>(*this, path);
    }

  private:
    class File : public ForwardingFile {
      public:
        File(SlowDisk& disk, std::string path) : ForwardingFile(path), disk_(disk), path_(path) {}
        int64_t write(const void* data, int64_t size) override {
            if (std::this_thread::get_id() != maker_)
                if (const int error = disk_.pass(path_)) return error;
            return file_->write(data, size);
        }
        int64_t freeBytes() override { return -1; }
        int close() override {
            disk_.pass(path_);
            const int closed = file_->close();
            std::lock_guard lock(disk_.mutex_);
            disk_.closed_.insert(path_);
            disk_.changed_.notify_all();
            return closed ? closed : disk_.closeAnswer_;
        }

      private:
        SlowDisk& disk_;
        std::string path_;
        std::thread::id maker_ = std::this_thread::get_id();
    };

    // Waits while the gate is shut; then what a write answers.
    int pass(const std::string& path) {
        std::unique_lock lock(mutex_);
        if (shut_) {
            held_.insert(path);
            changed_.notify_all();
            // A call that waits for the disk when it should not fails its test, not hangs it.
            changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !shut_; });
        }
        return writeAnswer_;
    }
    template <class Pred>
    bool waitFor(Pred pred) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), pred);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool shut_ = false;
    int closeAnswer_ = 0;
    int writeAnswer_ = 0;
    std::set<std::string> held_, closed_;
};

}  // namespace kelvari
