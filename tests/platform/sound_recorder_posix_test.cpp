#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/sound/sound_recorder.h"
#include "support/forwarding_file.h"
#include "support/slow_disk.h"
#include "support/temp_folder.h"

namespace kelvari {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Stereo: a 1 kHz tone on the left; on the right noise, so the file does not compress away.
std::vector<int16_t> sound(size_t frames, uint32_t seed = 1) {
    std::vector<int16_t> s(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        s[2 * i] = int16_t(std::lround(12000 * std::sin(2 * M_PI * 1000 * double(i) / 48000)));
        seed = seed * 1664525u + 1013904223u;
        s[2 * i + 1] = int16_t(seed >> 16);
    }
    return s;
}

void pushInBlocks(SoundRecorder& r, const std::vector<int16_t>& s) {
    for (size_t at = 0; at < s.size(); at += 2 * 480)
        r.push(s.data() + at, std::min<size_t>(480, (s.size() - at) / 2));
}

struct ReadBack {
    bool opened = false;
    SF_INFO info{};
    std::vector<int16_t> samples;
    std::string error;
};

ReadBack readBack(const std::string& path) {
    ReadBack r;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &r.info);
    if (!f) {
        r.error = sf_strerror(nullptr);
        return r;
    }
    r.opened = true;
    if (r.info.frames < 0 || r.info.frames > (sf_count_t(1) << 30)) {
        r.error = "the file says it holds " + std::to_string(r.info.frames) + " frames";
        sf_close(f);
        return r;
    }
    r.samples.resize(size_t(r.info.frames) * size_t(r.info.channels));
    const sf_count_t got = sf_readf_short(f, r.samples.data(), r.info.frames);
    if (got != r.info.frames) r.error = "read " + std::to_string(got) + " frames";
    if (sf_error(f)) r.error = sf_strerror(f);
    sf_close(f);
    return r;
}

TEST(SoundRecorder, WritesEachFormatAsAFileThatReadsBackWhole) {
    struct Case {
        SoundFileFormat format;
        const char* name;
        int container;
        bool lossless;
    };
    const Case cases[] = {
        {SoundFileFormat::Flac, "a.flac", SF_FORMAT_FLAC, true},
        {SoundFileFormat::Wav, "a.wav", SF_FORMAT_WAV, true},
        {SoundFileFormat::OggVorbis, "a.ogg", SF_FORMAT_OGG, false},
        {SoundFileFormat::Mp3, "a.mp3", SF_FORMAT_MPEG, false},
        {SoundFileFormat::OggOpus, "a.opus", SF_FORMAT_OGG, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::vector<int16_t> s = sound(48000 * 2 + 100);  // not a whole number of blocks
        SoundRecorder recorder(dir.file(c.name), c.format, {48000, 2});
        pushInBlocks(recorder, s);
        const RecordingResult result = recorder.finish();
        EXPECT_EQ(result.message, "");
        EXPECT_EQ(result.frames, s.size() / 2);
        EXPECT_EQ(result.path, dir.file(c.name));
        EXPECT_FALSE(recorder.running());

        const ReadBack back = readBack(dir.file(c.name));
        ASSERT_TRUE(back.opened) << back.error;
        EXPECT_EQ(back.error, "");
        EXPECT_EQ(back.info.format & SF_FORMAT_TYPEMASK, c.container);
        EXPECT_EQ(back.info.samplerate, 48000);
        EXPECT_EQ(back.info.channels, 2);
        EXPECT_EQ(back.info.frames, sf_count_t(s.size() / 2));
        if (c.lossless) {
            EXPECT_EQ(back.samples, s);
        } else if (back.samples.size() == s.size()) {
            // The tone survives the encoder: the left channel stays close to it.
            double error = 0, power = 0;
            for (size_t i = 4800; i < s.size() / 2 - 4800; ++i) {
                error += std::pow(back.samples[2 * i] - s[2 * i], 2);
                power += std::pow(s[2 * i], 2);
            }
            EXPECT_LT(error / power, 0.05);
        }
    }
}

// What `file` makes of a file: the format as other programs see it.
std::string fileSays(const std::string& path) {
    const std::string command = "file -b '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "";
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    return read ? line : "";
}

// The artist, the title, the station as the album and the date in the tags of each format that
// has them, read back by libsndfile (an MP3's ID3 tag, the Ogg and FLAC comments, a WAV's INFO
// list); MP3 at 128 kbit/s and Ogg Opus as `file` sees them.
TEST(SoundRecorder, TagsNameTheStationAndTheTitleWhereTheFormatHasThem) {
    const struct {
        SoundFileFormat format;
        const char* name;
        const char* fileSays;  // part of what `file` says; empty: not asked
    } cases[] = {
        {SoundFileFormat::Mp3, "t.mp3", "MPEG ADTS, layer III, v1, 128 kbps, 48 kHz"},
        {SoundFileFormat::OggOpus, "t.opus", "Ogg data, Opus audio"},
        {SoundFileFormat::OggVorbis, "t.ogg", "Ogg data, Vorbis audio"},
        {SoundFileFormat::Flac, "t.flac", "FLAC audio"},
        {SoundFileFormat::Wav, "t.wav", "WAVE audio"},
    };
    const RecordingTags tags{"Dave Brubeck", "Take Five", "2027-01-04 07:00", "Jazz FM"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir.file(c.name);
        {
            SoundRecorder recorder(path, c.format, {48000, 2}, {}, nullptr,
                                   SoundRecorder::kDiskReserve, SoundRecorder::kWavDataLimit, tags);
            pushInBlocks(recorder, sound(48000 * 5));
            EXPECT_EQ(recorder.finish().message, "");
        }
        EXPECT_NE(fileSays(path).find(c.fileSays), std::string::npos) << fileSays(path);
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_TRUE(f) << sf_strerror(nullptr);
        const char* artist = sf_get_string(f, SF_STR_ARTIST);
        const char* title = sf_get_string(f, SF_STR_TITLE);
        EXPECT_STREQ(artist, "Dave Brubeck");
        EXPECT_STREQ(title, "Take Five");
        EXPECT_STREQ(sf_get_string(f, SF_STR_ALBUM), "Jazz FM");
        EXPECT_EQ(info.frames, 48000 * 5);
        sf_close(f);
    }
}

// The disk behind the seam: a real file that may not grow past capacity. knowsItsRoom: whether
// it says how much is left (a quota or a network disk may not).
class SmallDisk : public ForwardingFile {
  public:
    SmallDisk(const std::string& path, int64_t capacity, bool knowsItsRoom)
        : ForwardingFile(path), capacity_(capacity), knows_(knowsItsRoom) {}
    int64_t write(const void* data, int64_t size) override {
        const int64_t at = file_->tell();
        const int64_t room = std::max<int64_t>(0, capacity_ - at);
        if (size <= room || at + size <= file_->length()) return file_->write(data, size);
        if (room > 0) file_->write(data, room);
        return -ENOSPC;
    }
    int64_t freeBytes() override { return knows_ ? capacity_ - file_->length() : -1; }

  private:
    int64_t capacity_;
    bool knows_;
};

struct EndedWatch {
    std::mutex mutex;
    std::condition_variable signal;
    std::optional<RecordingResult> result;
    int calls = 0;
    SoundRecorder::Ended callback() {
        return [this](const RecordingResult& r) {
            std::lock_guard lock(mutex);
            result = r;
            ++calls;
            signal.notify_all();
        };
    }
    bool wait() {
        std::unique_lock lock(mutex);
        return signal.wait_for(lock, 20s, [this] { return result.has_value(); });
    }
    bool arrived() {
        std::lock_guard lock(mutex);
        return result.has_value();
    }
};

TEST(SoundRecorder, AFullDiskEndsTheRecordingWithAMessageAndAValidFile) {
    struct Case {
        const char* name;
        SoundFileFormat format;
        bool knowsItsRoom;
        std::string message;
    };
    const Case cases[] = {
        {"a.flac", SoundFileFormat::Flac, true, "The disk is full: the recording %s was stopped."},
        {"a.wav", SoundFileFormat::Wav, true, "The disk is full: the recording %s was stopped."},
        // Without a word on the room left, the failed write itself ends it.
        {"b.wav", SoundFileFormat::Wav, false,
         "Cannot write the recording %s: No space left on device; it was stopped."},
        {"b.flac", SoundFileFormat::Flac, false,
         "Cannot write the recording %s: No space left on device; it was stopped."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.knowsItsRoom ? " (room known)" : ""));
        TempFolder dir;
        const std::string path = dir.file(c.name);
        const int64_t reserve = 64 * 1024;
        EndedWatch watch;
        SoundRecorder recorder(path, c.format, {48000, 2}, watch.callback(),
                               std::make_unique<SmallDisk>(path, 600 * 1024, c.knowsItsRoom),
                               reserve);
        const std::vector<int16_t> s = sound(48000 * 10);  // some 1.9 MB as WAV
        pushInBlocks(recorder, s);
        ASSERT_TRUE(watch.wait());
        std::string expected = c.message;
        expected.replace(expected.find("%s"), 2, path);
        EXPECT_EQ(watch.result->message, expected);
        EXPECT_FALSE(recorder.running());
        recorder.push(s.data(), 480);  // ignored now
        const RecordingResult result = recorder.finish();
        EXPECT_EQ(result.message, expected);
        EXPECT_LE(fs::file_size(path), 600u * 1024);

        const ReadBack back = readBack(path);
        ASSERT_TRUE(back.opened) << back.error;
        EXPECT_EQ(back.error, "");
        EXPECT_GT(back.info.frames, 48000);
        EXPECT_LT(back.info.frames, 48000 * 10);
        // What the file holds is the sound from its start, as it was.
        ASSERT_LE(back.samples.size(), s.size());
        EXPECT_TRUE(std::equal(back.samples.begin(), back.samples.end(), s.begin()));
        // The count reported is what the file holds, however the write failed.
        EXPECT_EQ(uint64_t(back.info.frames), result.frames);
    }
}

TEST(SoundRecorder, AWavRecordingStopsWholeBeforeItsHeaderWouldWrap) {
    TempFolder dir;
    const std::string path = dir.file("long.wav");
    EndedWatch watch;
    const uint64_t second = 48000 * 2 * sizeof(int16_t);  // the limit made one second here
    SoundRecorder recorder(path, SoundFileFormat::Wav, {48000, 2}, watch.callback(), nullptr,
                           SoundRecorder::kDiskReserve, second);
    const std::vector<int16_t> s = sound(48000 * 3);
    pushInBlocks(recorder, s);
    ASSERT_TRUE(watch.wait());
    EXPECT_EQ(watch.result->message,
              "A WAV file holds about six hours of sound at most: the "
              "recording " +
                  path + " was stopped there.");
    const ReadBack back = readBack(path);
    ASSERT_TRUE(back.opened) << back.error;
    EXPECT_EQ(back.error, "");
    EXPECT_GT(back.info.frames, 47000);
    EXPECT_LE(back.info.frames, 48000);
    EXPECT_TRUE(std::equal(back.samples.begin(), back.samples.end(), s.begin()));
}

TEST(SoundRecorder, ADiskFullAtTheStartIsRefusedAndLeavesNoFile) {
    TempFolder dir;
    const std::string path = dir.file("a.flac");
    try {
        SoundRecorder recorder(path, SoundFileFormat::Flac, {48000, 2}, {}, nullptr,
                               std::numeric_limits<int64_t>::max());
        ADD_FAILURE() << "recording started";
    } catch (const SoundError& e) {
        EXPECT_EQ(std::string(e.what()), "The disk is full: cannot record to " + path + ".");
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(SoundRecorder, ASourceThatWentAwayEndsItWithItsReasonAndTheSoundSoFar) {
    TempFolder dir;
    const std::string path = dir.file("gone.flac");
    SoundRecorder recorder(path, SoundFileFormat::Flac, {48000, 2});
    const std::vector<int16_t> s = sound(24000);
    pushInBlocks(recorder, s);
    const RecordingResult result =
        recorder.finish("The sound source 'hw:2' stopped: No such device");
    EXPECT_EQ(result.message, "The sound source 'hw:2' stopped: No such device");
    EXPECT_EQ(result.frames, 24000u);
    const ReadBack back = readBack(path);
    ASSERT_TRUE(back.opened) << back.error;
    EXPECT_EQ(back.samples, s);
}

// stop() leaves the disk to the recorder's thread: it returns while a write is held, and the
// result comes through ended once the file is whole. finish() after it waits for that.
TEST(SoundRecorder, StopReturnsAtOnceAndTheThreadFinishesTheFileAndReportsIt) {
    struct Case {
        const char* what;
        std::string reason;
        int closeAnswer;
        std::string message;  // %s: the path
        bool finishWaits;     // finish() asked while the gate is still shut
    };
    const Case cases[] = {
        {"stopped as asked", "", 0, "", false},
        {"a source that went away", "The sound source 'hw:2' stopped: No such device", 0,
         "The sound source 'hw:2' stopped: No such device", false},
        {"a flush that fails", "", -EIO, "Cannot finish the recording %s: Input/output error.",
         false},
        {"finish after stop waits for the disk", "", 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string path = dir.file("slow.flac");
        SlowDisk disk;
        disk.failCloses(c.closeAnswer);
        EndedWatch watch;
        SoundRecorder recorder(path, SoundFileFormat::Flac, {48000, 2}, watch.callback(),
                               disk.file(path));
        disk.shut();
        const std::vector<int16_t> s = sound(48000 * 2);
        pushInBlocks(recorder, s);
        ASSERT_TRUE(disk.waitUntilHeld(path));
        recorder.stop(c.reason);
        // Back while the write is still held: nothing is closed or reported yet.
        EXPECT_FALSE(disk.closed(path));
        EXPECT_FALSE(watch.arrived());
        recorder.push(s.data(), 480);  // too late: not in the file
        std::string expected = c.message;
        if (const auto at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, path);

        std::optional<RecordingResult> finished;
        if (c.finishWaits) {
            std::thread opener([&] {
                std::this_thread::sleep_for(50ms);
                disk.open();
            });
            finished = recorder.finish();
            opener.join();
            EXPECT_TRUE(disk.closed(path)) << "finish() returned before the file was closed";
        } else {
            disk.open();
        }
        ASSERT_TRUE(watch.wait());
        EXPECT_EQ(watch.result->message, expected);
        EXPECT_EQ(watch.result->path, path);
        EXPECT_EQ(watch.result->frames, s.size() / 2);
        EXPECT_TRUE(disk.closed(path));
        EXPECT_FALSE(recorder.running());
        if (!finished) finished = recorder.finish();
        EXPECT_EQ(finished->message, expected);
        EXPECT_EQ(finished->frames, s.size() / 2);
        {
            std::lock_guard lock(watch.mutex);
            EXPECT_EQ(watch.calls, 1);
        }

        const ReadBack back = readBack(path);
        ASSERT_TRUE(back.opened) << back.error;
        EXPECT_EQ(back.error, "");
        EXPECT_EQ(back.samples, s);
    }
}

// A disk slower than the sound: what does not fit in the queue (twenty seconds) is dropped, the
// rest kept in order, and the recording ends saying how much is missing.
TEST(SoundRecorder, ADiskTooSlowForTheSoundSaysHowMuchIsMissing) {
    TempFolder dir;
    const std::string path = dir.file("gaps.wav");
    SlowDisk disk;
    SoundRecorder recorder(path, SoundFileFormat::Wav, {48000, 2}, {}, disk.file(path));
    disk.shut();
    const std::vector<int16_t> s = sound(48000 * 20 + 12000);
    recorder.push(s.data(), 480);
    ASSERT_TRUE(disk.waitUntilHeld(path));  // that block taken, its write waiting
    pushInBlocks(recorder, s);
    disk.open();
    const RecordingResult result = recorder.finish();
    EXPECT_EQ(result.message,
              "The disk was too slow: 250 ms of sound are missing from " + path + ".");
    EXPECT_EQ(result.frames, 480u + 48000 * 20);
    const ReadBack back = readBack(path);
    ASSERT_TRUE(back.opened) << back.error;
    EXPECT_EQ(uint64_t(back.info.frames), result.frames);
}

// A source with no pace hands over minutes of sound in a moment: what it lost is no time missing
// from the air, and the recording says so instead of a figure of hours.
TEST(SoundRecorder, ASourceFasterThanRealTimeIsNamedNotCountedAsMissingTime) {
    TempFolder dir;
    const std::string path = dir.file("unpaced.wav");
    SlowDisk disk;
    SoundRecorder recorder(path, SoundFileFormat::Wav, {48000, 2}, {}, disk.file(path));
    disk.shut();
    const std::vector<int16_t> block = sound(480);
    recorder.push(block.data(), 480);
    ASSERT_TRUE(disk.waitUntilHeld(path));
    for (int i = 0; i < 100 * 60 * 5; ++i) recorder.push(block.data(), 480);  // five minutes
    disk.open();
    const RecordingResult result = recorder.finish();
    EXPECT_EQ(result.message,
              "The sound source delivered faster than real time: the sound that "
              "did not fit was dropped from " +
                  path + ".");
    EXPECT_EQ(result.frames, 480u + 48000 * 20) << "the queue's twenty seconds kept";
}

// Frames (of 16-bit stereo) sox decodes from a file: it believes a WAV header's count, as
// players do.
long soxFrames(const std::string& path) {
    FILE* out = ::popen(("sox -V1 '" + path + "' -t s16 -c 2 - 2>/dev/null").c_str(), "r");
    if (!out) return -1;
    long bytes = 0;
    char block[65536];
    while (size_t n = std::fread(block, 1, sizeof block, out)) bytes += long(n);
    return ::pclose(out) == 0 ? bytes / 4 : -1;
}

// libsndfile, read to the end whatever the header says (a FLAC file cut short counts nothing).
std::vector<int16_t> readToEnd(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<int16_t> samples, block(4096 * size_t(info.channels));
    while (sf_count_t n = sf_readf_short(f, block.data(), 4096))
        samples.insert(samples.end(), block.begin(), block.begin() + n * info.channels);
    sf_close(f);
    return samples;
}

// A program killed mid-way (kill -9, a crash) closes nothing: the file must play as it is.
TEST(SoundRecorder, AKilledRecordingLeavesAFileThatPlaysUpToNearTheEnd) {
    struct Case {
        SoundFileFormat format;
        const char* name;
        double secondsLost;  // at most, of what reached the recorder
        bool lossless;
    };
    const Case cases[] = {
        {SoundFileFormat::Wav, "k.wav", SoundRecorder::kWavHeaderSeconds, true},
        {SoundFileFormat::Flac, "k.flac", 0.1, true},
        {SoundFileFormat::OggVorbis, "k.ogg", 1.0, false},
    };
    const size_t frames = 48000 * 7 + 100;
    const std::vector<int16_t> s = sound(frames);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir.file(c.name);
        const pid_t child = ::fork();
        if (child == 0) {
            SoundRecorder recorder(path, c.format, {48000, 2});
            pushInBlocks(recorder, s);
            // Time for the thread to write it all, then the end no close follows.
            std::this_thread::sleep_for(1s);
            ::kill(::getpid(), SIGKILL);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        const long least = long(frames) - long(c.secondsLost * 48000);
        const long counted = soxFrames(path);
        EXPECT_GE(counted, least) << "sox reads " << counted << " frames";
        EXPECT_LE(counted, long(frames));
        const std::vector<int16_t> back = readToEnd(path);
        EXPECT_GE(long(back.size() / 2), least);
        ASSERT_LE(back.size(), s.size());
        if (c.lossless) {
            EXPECT_TRUE(std::equal(back.begin(), back.end(), s.begin()));
        }
    }
}

// Appends fail once the recorder's thread has asked for the room before its last block: the
// disk fills while the file is being closed, when the encoder writes the sound it still holds.
class DiskFilledAtClose : public ForwardingFile {
  public:
    DiskFilledAtClose(const std::string& path, int blocks)
        : ForwardingFile(path), blocksLeft_(blocks) {}
    int64_t write(const void* data, int64_t size) override {
        if (blocksLeft_ <= 0 && file_->tell() >= file_->length()) return -ENOSPC;
        return file_->write(data, size);
    }
    int64_t freeBytes() override {
        --blocksLeft_;
        return -1;
    }

  private:
    std::atomic<int> blocksLeft_;
};

TEST(SoundRecorder, ADiskFilledDuringTheCloseLeavesAFlacFileWithTheLengthItHolds) {
    TempFolder dir;
    const std::string path = dir.file("full.flac");
    // 100 blocks of 480 frames: the encoder's 4096-frame blocks end at 45056 and 49152, so
    // the last of ours completes none and the rest (2944 frames) is written by the close.
    const int blocks = 100;
    const std::vector<int16_t> s = sound(480 * blocks);
    SoundRecorder recorder(path, SoundFileFormat::Flac, {48000, 2}, {},
                           std::make_unique<DiskFilledAtClose>(path, blocks));
    pushInBlocks(recorder, s);
    const RecordingResult result = recorder.finish();
    EXPECT_EQ(result.message, "Cannot finish the recording " + path + ": No space left on device.");

    const ReadBack back = readBack(path);
    ASSERT_TRUE(back.opened) << back.error;
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.info.frames, 45056);
    EXPECT_EQ(uint64_t(back.info.frames), result.frames);
    EXPECT_TRUE(std::equal(back.samples.begin(), back.samples.end(), s.begin()));
    // The checksum of sound that never reached the file is not left in: the file tests whole.
    EXPECT_EQ(std::system(("flac -s -t '" + path + "' 2>/dev/null").c_str()), 0);
}

// A file removed or moved away while it is written (its folder deleted, say) is no recording:
// the end says so instead of reporting the frames it had.
TEST(SoundRecorder, AFileGoneDuringTheRecordingIsAnErrorWithItsReason) {
    struct Case {
        const char* what;
        std::function<void(const TempFolder&, const std::string&)> meanwhile;
    };
    const Case cases[] = {
        {"its folder removed",
         [](const TempFolder& dir, const std::string&) { fs::remove_all(dir.path); }},
        {"the file removed", [](const TempFolder&, const std::string& path) { fs::remove(path); }},
        {"the file moved and another put in its place",
         [](const TempFolder& dir, const std::string& path) {
             fs::rename(path, dir.file("elsewhere.wav"));
             std::ofstream(path) << "not the recording";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string path = dir.file("gone.wav");
        SoundRecorder recorder(path, SoundFileFormat::Wav, {48000, 2});
        const std::vector<int16_t> s = sound(48000);
        pushInBlocks(recorder, s);
        c.meanwhile(dir, path);
        pushInBlocks(recorder, s);
        const RecordingResult result = recorder.finish();
        EXPECT_EQ(result.message, "The recording " + path +
                                      " is lost: its file was removed or moved away (No such "
                                      "file or directory).");
        EXPECT_EQ(result.frames, 0u);
    }
}

TEST(SoundRecorder, AFolderThatCannotBeWrittenIsAnErrorAndLeavesNoFile) {
    TempFolder dir;
    std::ofstream(dir.file("plain")) << "a file, not a folder";
    struct Case {
        std::string path;
        std::string reason;  // empty: whatever the system says
    };
    const Case cases[] = {
        {dir.file("missing/a.flac"), "No such file or directory"},
        {dir.file("plain/a.flac"), "Not a directory"},
        // sysfs takes no new files, not even from root.
        {"/sys/kelvari-recording.flac", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            SoundRecorder recorder(c.path, SoundFileFormat::Flac, {48000, 2});
            ADD_FAILURE() << "recording started";
        } catch (const SoundError& e) {
            const std::string start = "cannot create " + c.path + ": ";
            EXPECT_EQ(std::string(e.what()).substr(0, start.size()), start) << e.what();
            if (!c.reason.empty()) {
                EXPECT_EQ(std::string(e.what()), start + c.reason);
            }
        }
        EXPECT_FALSE(fs::exists(c.path));
    }
}

TEST(SoundRecorder, AFormatThatCannotTakeTheSoundIsRefusedAndLeavesNoFile) {
    TempFolder dir;
    // FLAC holds at most 8 channels.
    EXPECT_THROW(SoundRecorder(dir.file("wide.flac"), SoundFileFormat::Flac, {48000, 9}),
                 SoundError);
    EXPECT_FALSE(fs::exists(dir.file("wide.flac")));
}

}  // namespace
}  // namespace kelvari
