#pragma once
// Records what the forwarder captures to a sound file on a thread of its own, so neither the
// sound nor the tuning waits for the disk. A full disk, a failed write or a source that went
// away end the recording with a message, and what was written stays a valid file.
// Should the program die mid-way (a crash, kill -9), the file keeps what reached it: a WAV
// header is brought up to date every couple of seconds of sound (the last quarter second may
// still wait for the writer), so at most those are lost; a FLAC file loses the block being
// encoded (under a tenth of a second) and says its length and checksum are unknown, which
// players accept; an Ogg file loses the page being filled (about a second at most) and plays to
// there.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/sound/recording_names.h"
#include "platform/sound/sound_device.h"

namespace kelvari {

// Where the encoded bytes go: a file, or a disk a test makes fill up. Errors are negative errnos.
class RecordingFile {
  public:
    virtual ~RecordingFile() = default;
    virtual int64_t write(const void* data, int64_t size) = 0;
    virtual int64_t read(void* data, int64_t size) = 0;
    virtual int64_t seek(int64_t offset, int whence) = 0;
    virtual int64_t tell() = 0;
    virtual int64_t length() = 0;
    virtual int truncate(int64_t length) = 0;
    // Room left on the file's disk, or -1 when that is not known.
    virtual int64_t freeBytes() = 0;
    // Flushed to the disk and closed: 0 or a negative errno.
    virtual int close() = 0;
    // Before close: 0 while the file is still where it was made, -ENOENT once it was removed or
    // moved away (its folder too), so what was written would be lost.
    virtual int stillThere() { return 0; }
};

// Creates (or empties) the file at path; throws SoundError saying why it cannot.
std::unique_ptr<RecordingFile> createRecordingFile(const std::string& path);

// What the file's tags say, where its format has them (the Ogg and FLAC comments, an MP3's ID3
// tag, a WAV's INFO list); empty ones are left out.
struct RecordingTags {
    std::string artist;  // the station's name, or its frequency
    std::string title;   // what the station sends as its title (RDS radio text), else artist
    std::string date;    // "2026-12-24 21:05"
    std::string album;   // the station, where the artist is the song's
};

struct RecordingResult {
    std::string path;
    uint64_t frames = 0;  // what the file holds
    std::string message;  // empty when it was stopped as asked
};

class SoundRecorder {
  public:
    // Called once on the recorder's thread when the recording has ended by itself, or when what
    // stop() asked for is done; never after finish() has ended it.
    using Ended = std::function<void(const RecordingResult&)>;
    // Stops recording before the disk has less than this left, so the file can still be closed.
    static constexpr int64_t kDiskReserve = 4 << 20;
    // A WAV header counts the sound in 32 bits: about six hours at most, then it would wrap.
    static constexpr uint64_t kWavDataLimit = 0xFFFFFFFFull - 4096;
    // A WAV header is made to count the sound so far at least this often (in seconds of sound).
    static constexpr unsigned kWavHeaderSeconds = 2;

    // Starts writing to path (or to file, when given). Throws SoundError when the file cannot be
    // created or the format cannot take this sound.
    SoundRecorder(std::string path, SoundFileFormat fileFormat, SoundFormat sound, Ended ended = {},
                  std::unique_ptr<RecordingFile> file = nullptr, int64_t diskReserve = kDiskReserve,
                  uint64_t wavDataLimit = kWavDataLimit, const RecordingTags& tags = {});
    ~SoundRecorder();
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    // From any thread; never waits for the disk. Ignored once the recording has ended.
    void push(const int16_t* frames, size_t count);
    // Ends it and returns at once: the recorder's thread writes what is queued, closes the file,
    // then calls ended with the result. reason, when not empty, is why it ends (a source that
    // went away) and becomes the message unless writing or closing failed.
    void stop(const std::string& reason = "");
    // Ends it as stop() does but waits until the file is closed, and returns the result. After a
    // stop() it only waits: the reason given there stays.
    RecordingResult finish(const std::string& reason = "");
    bool running() const;
    const std::string& path() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvari
