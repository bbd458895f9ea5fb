#include "tools/sound_tool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/sound/sound_forwarder.h"
#include "platform/sound/sound_recorder.h"

namespace kelvari {

int runSound(SoundSystem& system, const SoundRun& run, ToolOutput& out, ToolOutput& err,
             const std::function<bool()>& interrupted) {
    using namespace std::chrono;
    ForwardingOptions options;
    options.source = run.source;
    options.output = run.output;
    // What the waiting below is woken by: forwarding that ended by itself, or a recording that
    // has all its frames.
    struct Progress {
        std::mutex mutex;
        std::condition_variable changed;
        bool ended = false;
        void mark() {
            {
                std::lock_guard lock(mutex);
                ended = true;
            }
            changed.notify_all();
        }
    } progress;
    // The devices first: a source that is not there leaves no empty recording behind.
    auto forwarder = std::make_unique<SoundForwarder>(
        system, options, [&progress](const std::string&) { progress.mark(); });
    if (!forwarder->waitForStart()) {
        err << "kelvarictl: " << forwarder->endMessage() << '\n';
        return 1;
    }
    std::unique_ptr<SoundRecorder> recorder;
    try {
        if (run.file)
            recorder = std::make_unique<SoundRecorder>(*run.file, run.format, options.format);
    } catch (const SoundError& e) {
        err << "kelvarictl: " << e.what() << '\n';
        return 1;
    }
    // A recording holds the seconds asked for to the frame, whatever the capture's periods.
    const uint64_t wanted = uint64_t(run.seconds) * options.format.rate;
    std::atomic<uint64_t> recorded{0};
    if (recorder) {
        SoundRecorder* r = recorder.get();
        forwarder->setTap([r, wanted, &recorded, &progress](const int16_t* frames, size_t count) {
            const uint64_t have = recorded.load();
            if (have >= wanted) return;
            const size_t take = size_t(std::min<uint64_t>(count, wanted - have));
            r->push(frames, take);
            recorded = have + take;
            if (have + take >= wanted) progress.mark();
        });
    }
    const auto start = steady_clock::now();
    // A recording waits for its last frames, which come up to a period after the time.
    const auto end = start + seconds(run.seconds) + (recorder ? seconds(1) : seconds(0));
    const auto done = [&] {
        return recorder ? recorded.load() >= wanted : steady_clock::now() >= end;
    };
    {
        std::unique_lock lock(progress.mutex);
        while (!progress.ended && !done() && steady_clock::now() < end &&
               !(interrupted && interrupted())) {
            // The interrupt flag (set by a signal, which wakes no one) is looked at every second.
            const auto step =
                std::min<steady_clock::duration>(seconds(1), end - steady_clock::now());
            progress.changed.wait_for(lock, step, [&] { return progress.ended; });
        }
    }
    const bool endedEarly = !forwarder->running();
    forwarder->stop();
    const std::string problem = endedEarly ? forwarder->endMessage() : "";
    const ForwardingStats s = forwarder->stats();
    const double took = duration<double>(steady_clock::now() - start).count();
    int status = problem.empty() ? 0 : 1;
    if (recorder) {
        const RecordingResult result = recorder->finish(problem);
        out << "recorded " << result.frames << " frames to " << result.path << '\n';
        if (!result.message.empty()) {
            err << "kelvarictl: " << result.message << '\n';
            status = 1;
        }
    } else {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f", took);
        out << "listened " << seconds << " s: " << s.frames << " frames, " << s.overruns
            << " overruns, " << s.underruns << " underruns, " << s.droppedFrames
            << " frames trimmed\n";
        if (!problem.empty()) err << "kelvarictl: " << problem << '\n';
    }
    return status;
}

}  // namespace kelvari
