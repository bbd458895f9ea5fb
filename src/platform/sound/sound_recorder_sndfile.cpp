// The recorder over libsndfile, writing through its virtual I/O so the disk is behind a seam.
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/sound/lost_sound.h"
#include "platform/sound/sound_library.h"
#include "platform/sound/sound_recorder.h"
#include "platform/sound/wav_writer.h"

namespace kelvari {
namespace {

constexpr const char* kSndfileLibrary = "libsndfile.so.1";

// libsndfile's calls, resolved when the first recording starts: the library brings its codecs,
// eight more libraries, which a run that records nothing does without.
struct SndfileCalls {
    decltype(&::sf_open_virtual) sf_open_virtual = nullptr;
    decltype(&::sf_readf_short) sf_readf_short = nullptr;
    decltype(&::sf_writef_short) sf_writef_short = nullptr;
    decltype(&::sf_writef_float) sf_writef_float = nullptr;
    decltype(&::sf_close) sf_close = nullptr;
    decltype(&::sf_strerror) sf_strerror = nullptr;
    decltype(&::sf_error_number) sf_error_number = nullptr;
    decltype(&::sf_command) sf_command = nullptr;
    decltype(&::sf_set_string) sf_set_string = nullptr;
};

const SndfileCalls& sndfile() {
    static const SndfileCalls calls = [] {
        void* library = openSoundLibrary(kSndfileLibrary);
        SndfileCalls c;
        resolveSoundCall(library, kSndfileLibrary, "sf_open_virtual", c.sf_open_virtual);
        resolveSoundCall(library, kSndfileLibrary, "sf_readf_short", c.sf_readf_short);
        resolveSoundCall(library, kSndfileLibrary, "sf_writef_short", c.sf_writef_short);
        resolveSoundCall(library, kSndfileLibrary, "sf_writef_float", c.sf_writef_float);
        resolveSoundCall(library, kSndfileLibrary, "sf_close", c.sf_close);
        resolveSoundCall(library, kSndfileLibrary, "sf_strerror", c.sf_strerror);
        resolveSoundCall(library, kSndfileLibrary, "sf_error_number", c.sf_error_number);
        resolveSoundCall(library, kSndfileLibrary, "sf_command", c.sf_command);
        resolveSoundCall(library, kSndfileLibrary, "sf_set_string", c.sf_set_string);
        return c;
    }();
    return calls;
}

std::string errnoText(int error) { return std::strerror(error); }

class PosixRecordingFile : public RecordingFile {
  public:
    PosixRecordingFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~PosixRecordingFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    // The position and the length are kept here, the room left asked of the system every few
    // seconds: a block of sound then costs its write and nothing else.
    int64_t write(const void* data, int64_t size) override {
        const char* p = static_cast<const char*>(data);
        int64_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd_, p + done, size_t(size - done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -errno;
            if (n == 0) return -ENOSPC;
            done += n;
            position_ += n;
            if (length_ >= 0 && position_ > length_) {
                writtenSinceRoom_ += position_ - length_;
                length_ = position_;
            }
        }
        return done;
    }
    int64_t read(void* data, int64_t size) override {
        ssize_t n;
        do n = ::read(fd_, data, size_t(size));
        while (n < 0 && errno == EINTR);
        if (n > 0) position_ += n;
        return n < 0 ? -errno : n;
    }
    int64_t seek(int64_t offset, int whence) override {
        const off_t at = ::lseek(fd_, off_t(offset), whence);
        if (at < 0) return -errno;
        position_ = at;
        return at;
    }
    int64_t tell() override { return position_; }
    int64_t length() override {
        if (length_ < 0) {
            struct stat st;
            if (::fstat(fd_, &st) < 0) return -errno;
            length_ = int64_t(st.st_size);
        }
        return length_;
    }
    int truncate(int64_t length) override {
        if (::ftruncate(fd_, off_t(length)) < 0) return -errno;
        length_ = length;
        return 0;
    }
    int64_t freeBytes() override {
        // Between two looks, what the file grew by comes off the room seen last; the reserve
        // covers what other programs write meanwhile.
        // The coarse clock: a clock read per block then costs no system call anywhere.
        timespec coarse{};
        ::clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);
        const auto now =
            std::chrono::seconds(coarse.tv_sec) + std::chrono::nanoseconds(coarse.tv_nsec);
        if (room_ < 0 || now - roomSeen_ >= kRoomInterval) {
            struct statvfs vfs;
            if (::fstatvfs(fd_, &vfs) < 0) return -1;
            room_ = int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize);
            roomSeen_ = now;
            writtenSinceRoom_ = 0;
        }
        return std::max<int64_t>(0, room_ - writtenSinceRoom_);
    }
    int close() override {
        int result = ::fsync(fd_) < 0 && errno != EINVAL ? -errno : 0;
        if (::close(fd_) < 0 && result == 0) result = -errno;
        fd_ = -1;
        return result;
    }

    int stillThere() override {
        struct stat open, named;
        if (::fstat(fd_, &open) < 0) return -errno;
        if (open.st_nlink == 0 || ::stat(path_.c_str(), &named) < 0 ||
            named.st_dev != open.st_dev || named.st_ino != open.st_ino)
            return -ENOENT;
        return 0;
    }

  private:
    static constexpr std::chrono::seconds kRoomInterval{2};

    int fd_;
    std::string path_;
    int64_t position_ = 0;
    int64_t length_ = -1;  // not known yet
    int64_t room_ = -1;
    int64_t writtenSinceRoom_ = 0;
    std::chrono::nanoseconds roomSeen_{0};
};

// libsndfile's virtual I/O over a RecordingFile; the last error is kept for the message.
struct FileIo {
    RecordingFile* file;
    int lastError = 0;
    // A write failed: the file was cut back to where that write began (when it added to the
    // end), so it ends on a whole block of sound and the header can be made to match.
    bool writeFailed = false;
};

sf_count_t ioLength(void* user) {
    auto* io = static_cast<FileIo*>(user);
    const int64_t n = io->file->length();
    return n < 0 ? (io->lastError = int(-n), -1) : n;
}
sf_count_t ioSeek(sf_count_t offset, int whence, void* user) {
    auto* io = static_cast<FileIo*>(user);
    const int64_t n = io->file->seek(offset, whence);
    return n < 0 ? (io->lastError = int(-n), -1) : n;
}
sf_count_t ioRead(void* data, sf_count_t size, void* user) {
    auto* io = static_cast<FileIo*>(user);
    const int64_t n = io->file->read(data, size);
    return n < 0 ? (io->lastError = int(-n), 0) : n;
}
sf_count_t ioWrite(const void* data, sf_count_t size, void* user) {
    auto* io = static_cast<FileIo*>(user);
    const int64_t at = io->file->tell();
    const int64_t end = io->file->length();
    const int64_t n = io->file->write(data, size);
    if (n >= 0) return n;
    io->lastError = int(-n);
    // Only a write that adds to the end is cut back: one over a header leaves the sound alone.
    if (!io->writeFailed && at >= 0 && at >= end) {
        io->file->truncate(at);
        io->file->seek(at, SEEK_SET);
    }
    io->writeFailed = true;
    return 0;
}
sf_count_t ioTell(void* user) {
    auto* io = static_cast<FileIo*>(user);
    const int64_t n = io->file->tell();
    return n < 0 ? (io->lastError = int(-n), -1) : n;
}

int sndfileFormat(SoundFileFormat format) {
    switch (format) {
        case SoundFileFormat::Wav:
            return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        case SoundFileFormat::OggVorbis:
            return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        // libsndfile's default: 128 kbit/s at 48 kHz stereo.
        case SoundFileFormat::Mp3:
            return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        case SoundFileFormat::OggOpus:
            return SF_FORMAT_OGG | SF_FORMAT_OPUS;
        case SoundFileFormat::Flac:
            break;
    }
    return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
}

// How many frames the closed file holds, read back through the seam; nothing when it cannot be
// read. countAll: decode to the end rather than trust the header.
std::optional<uint64_t> framesInFile(FileIo& io, bool countAll) {
    SF_VIRTUAL_IO vio{ioLength, ioSeek, ioRead, ioWrite, ioTell};
    if (io.file->seek(0, SEEK_SET) < 0) return std::nullopt;
    SF_INFO info{};
    SNDFILE* in = sndfile().sf_open_virtual(&vio, SFM_READ, &info, &io);
    if (!in) return std::nullopt;
    uint64_t frames = 0;
    if (!countAll && info.frames >= 0 && info.frames < (sf_count_t(1) << 40)) {
        frames = uint64_t(info.frames);
    } else {
        std::vector<short> buffer(4096 * size_t(info.channels));
        while (sf_count_t n = sndfile().sf_readf_short(in, buffer.data(), 4096))
            frames += uint64_t(n);
    }
    sndfile().sf_close(in);
    return frames;
}

// A FLAC encoder stopped by a failed write leaves the length in the stream's header unknown or
// wrong, and its checksum covers sound that never reached the file: write in the length the
// file holds and mark the checksum unknown (zero). The header keeps its size, so this needs no
// room. Returns the frames the file holds.
std::optional<uint64_t> setFlacLength(FileIo& io) {
    const std::optional<uint64_t> counted = framesInFile(io, true);
    if (!counted) return counted;
    const uint64_t frames = *counted;
    // "fLaC", the block header, then STREAMINFO: the 36-bit sample count starts in the low
    // nibble of its byte 13, the 16-byte checksum follows it.
    unsigned char field[5 + 16];
    if (io.file->seek(8 + 13, SEEK_SET) < 0 || io.file->read(field, 5) != 5) return counted;
    field[0] = (unsigned char)((field[0] & 0xF0) | ((frames >> 32) & 0x0F));
    for (int i = 1; i < 5; ++i) field[i] = (unsigned char)(frames >> (8 * (4 - i)));
    std::memset(field + 5, 0, 16);
    if (io.file->seek(8 + 13, SEEK_SET) >= 0) io.file->write(field, sizeof field);
    return counted;
}

// At most this much sound waits for the disk; beyond it blocks are lost and said so.
constexpr unsigned kQueueSeconds = 20;
// The writer is woken for the first block, then once a quarter of a second of sound waits (or
// to stop): a wake for each block (each capture period) costs more than the writes. A kill
// loses that quarter second at most, within what a WAV header does not count yet or an Ogg page
// holds; a FLAC file, which loses under a tenth of a second, has each block written at once.
constexpr unsigned kWritesASecond = 4;

}  // namespace

std::unique_ptr<RecordingFile> createRecordingFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw SoundError("cannot create " + path + ": " + errnoText(errno));
    return std::make_unique<PosixRecordingFile>(fd, path);
}

struct SoundRecorder::Impl {
    std::string path;
    SoundFileFormat format;
    SoundFormat sound;
    Ended ended;
    std::unique_ptr<RecordingFile> file;
    int64_t reserve;
    uint64_t wavDataLimit;
    FileIo io{nullptr};
    SF_VIRTUAL_IO vio{ioLength, ioSeek, ioRead, ioWrite, ioTell};
    SNDFILE* sf = nullptr;
    // WAV is written by our own writer: no library to load for it.
    std::optional<WavWriter> wav;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::vector<int16_t>> queue;
    // Blocks written, kept with their room for the next ones: no allocation per block once
    // the recording runs.
    std::vector<std::vector<int16_t>> spare;
    size_t queuedFrames = 0;
    bool firstTaken = false;
    // Whether the writer is to take the queue (under the mutex).
    bool writeNow() const {
        const size_t batch = format == SoundFileFormat::Flac ? 1 : sound.rate / kWritesASecond;
        return queuedFrames >= batch || (!firstTaken && !queue.empty());
    }
    uint64_t lostFrames = 0;
    // The lost frames are weighed against the time the recording ran.
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool stopping = false;
    // finish() ended it: the caller takes the result, ended is not called.
    bool waited = false;
    bool done = false;
    std::string reason;
    RecordingResult result;
    std::thread thread;

    std::vector<float> floats;
    // libsndfile 1.2.0 (Debian 12) garbles an MP3 written from 16-bit samples (half the level,
    // the rest noise) and encodes floats right: MP3 gets floats.
    sf_count_t write(const int16_t* frames, sf_count_t count) {
        if (wav) {
            const int error = wav->write(frames, uint64_t(count));
            if (error) io.lastError = -error;
            return error ? 0 : count;
        }
        if (format != SoundFileFormat::Mp3) return sndfile().sf_writef_short(sf, frames, count);
        floats.resize(size_t(count) * sound.channels);
        for (size_t i = 0; i < floats.size(); ++i) floats[i] = float(frames[i]) / 32768.0f;
        return sndfile().sf_writef_float(sf, floats.data(), count);
    }

    void run() {
        std::string message;
        uint64_t frames = 0;
        uint64_t headerFrames = 0;
        std::vector<std::vector<int16_t>> blocks;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || writeNow(); });
                blocks.swap(queue);
                queuedFrames = 0;
                firstTaken = firstTaken || !blocks.empty();
            }
            for (const std::vector<int16_t>& b : blocks) {
                const int64_t room = file->freeBytes();
                if (room >= 0 && room < reserve) {
                    message = "The disk is full: the recording " + path + " was stopped.";
                    break;
                }
                const sf_count_t count = sf_count_t(b.size() / sound.channels);
                if (format == SoundFileFormat::Wav &&
                    (frames + uint64_t(count)) * sound.channels * sizeof(int16_t) > wavDataLimit) {
                    message = "A WAV file holds about six hours of sound at most: the recording " +
                              path + " was stopped there.";
                    break;
                }
                if (write(b.data(), count) != count) {
                    message = "Cannot write the recording " + path + ": " +
                              (io.lastError ? errnoText(io.lastError) : sndfile().sf_strerror(sf)) +
                              "; it was stopped.";
                    break;
                }
                frames += uint64_t(count);
                // A crash or kill -9 must not leave a header that counts nothing.
                if (format == SoundFileFormat::Wav &&
                    frames - headerFrames >= uint64_t(kWavHeaderSeconds) * sound.rate) {
                    if (wav) {
                        wav->updateHeader();
                    } else {
                        sndfile().sf_command(sf, SFC_UPDATE_HEADER_NOW, nullptr, 0);
                    }
                    headerFrames = frames;
                }
            }
            std::lock_guard lock(mutex);
            for (std::vector<int16_t>& b : blocks) spare.push_back(std::move(b));
            blocks.clear();
            if (!message.empty() || (stopping && queue.empty())) break;
        }
        io.lastError = 0;
        const int closed = wav ? wav->updateHeader() : sndfile().sf_close(sf);
        sf = nullptr;
        const int closeError = wav ? -closed : io.lastError;
        if (wav) io.writeFailed = wav->failed();
        // The close writes too (the encoder's last blocks, the header), and another program may
        // fill the disk meanwhile: whether any write failed is known only now. Then the count
        // of what was handed over is not what the file holds; what it holds is reported.
        if (wav && wav->failed()) {
            frames = wav->frames();
        } else if (io.writeFailed) {
            const std::optional<uint64_t> held =
                format == SoundFileFormat::Flac ? setFlacLength(io) : framesInFile(io, false);
            if (held) frames = *held;
        }
        const int gone = file->stillThere();
        const int fileClosed = file->close();
        if (gone != 0) {
            message = "The recording " + path + " is lost: its file was removed or moved away (" +
                      errnoText(-gone) + ").";
            frames = 0;
        } else if (message.empty() && (closed != 0 || fileClosed != 0 || io.writeFailed)) {
            const int error = closeError ? closeError : -fileClosed;
            message = "Cannot finish the recording " + path + ": " +
                      (error ? errnoText(error)
                       : wav ? errnoText(EIO)
                             : sndfile().sf_error_number(closed)) +
                      ".";
        }
        bool tell;
        {
            std::lock_guard lock(mutex);
            if (message.empty()) message = reason;
            if (message.empty()) {
                const auto running = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - started);
                message = lostSoundMessage(lostFrames, sound.rate, uint64_t(running.count()), path);
            }
            tell = !waited;
            result = {path, frames, message};
            done = true;
        }
        if (tell && ended) ended(result);
    }

    // Nothing when it was already stopping or done. wait: finish() takes the result.
    void askToStop(const std::string& why, bool wait) {
        {
            std::lock_guard lock(mutex);
            if (stopping || done) return;
            reason = why;
            stopping = true;
            waited = wait;
        }
        wake.notify_one();
    }
};

SoundRecorder::SoundRecorder(std::string path, SoundFileFormat fileFormat, SoundFormat sound,
                             Ended ended, std::unique_ptr<RecordingFile> file, int64_t diskReserve,
                             uint64_t wavDataLimit, const RecordingTags& tags)
    : impl_(std::make_unique<Impl>()) {
    // Before any file is made: without the library there is no recording to start.
    if (fileFormat != SoundFileFormat::Wav) sndfile();
    Impl& d = *impl_;
    d.path = std::move(path);
    d.format = fileFormat;
    d.sound = sound;
    d.ended = std::move(ended);
    const bool created = !file;
    d.file = file ? std::move(file) : createRecordingFile(d.path);
    d.reserve = diskReserve;
    d.wavDataLimit = wavDataLimit;
    d.io.file = d.file.get();
    if (const int64_t room = d.file->freeBytes(); room >= 0 && room < d.reserve) {
        d.file->close();
        if (created) ::unlink(d.path.c_str());
        throw SoundError("The disk is full: cannot record to " + d.path + ".");
    }
    if (fileFormat == SoundFileFormat::Wav) {
        d.wav.emplace(*d.file, sound);
        if (const int error = d.wav->start(tags)) {
            d.file->close();
            if (created) ::unlink(d.path.c_str());
            throw SoundError("Cannot record to " + d.path + ": " + errnoText(-error) + ".");
        }
        d.thread = std::thread([&d] { d.run(); });
        return;
    }
    SF_INFO info{};
    info.samplerate = int(sound.rate);
    info.channels = int(sound.channels);
    info.format = sndfileFormat(fileFormat);
    d.sf = sndfile().sf_open_virtual(&d.vio, SFM_WRITE, &info, &d.io);
    if (!d.sf) {
        // Leave no empty file behind that looks like a recording.
        d.file->close();
        if (created) ::unlink(d.path.c_str());
        throw SoundError(
            "Cannot record to " + d.path + ": " +
            (d.io.lastError ? errnoText(d.io.lastError) : sndfile().sf_strerror(nullptr)) + ".");
    }
    // Before the first sound is written: the headers that hold them come first. A format
    // without tags refuses them, which is no error.
    for (const auto& [kind, text] :
         {std::pair{SF_STR_ARTIST, &tags.artist}, std::pair{SF_STR_TITLE, &tags.title},
          std::pair{SF_STR_ALBUM, &tags.album}, std::pair{SF_STR_DATE, &tags.date}})
        if (!text->empty()) sndfile().sf_set_string(d.sf, kind, text->c_str());
    d.thread = std::thread([&d] { d.run(); });
}

SoundRecorder::~SoundRecorder() { finish(); }

void SoundRecorder::push(const int16_t* frames, size_t count) {
    Impl& d = *impl_;
    {
        std::lock_guard lock(d.mutex);
        if (d.done || d.stopping) return;
        if (d.queuedFrames + count > size_t(kQueueSeconds) * d.sound.rate) {
            d.lostFrames = addLostFrames(d.lostFrames, count);
            return;
        }
        std::vector<int16_t> block;
        if (!d.spare.empty()) {
            block = std::move(d.spare.back());
            d.spare.pop_back();
        }
        block.assign(frames, frames + count * d.sound.channels);
        d.queue.push_back(std::move(block));
        d.queuedFrames += count;
        if (!d.writeNow()) return;
    }
    d.wake.notify_one();
}

void SoundRecorder::stop(const std::string& reason) { impl_->askToStop(reason, false); }

RecordingResult SoundRecorder::finish(const std::string& reason) {
    Impl& d = *impl_;
    d.askToStop(reason, true);
    if (d.thread.joinable()) d.thread.join();
    std::lock_guard lock(d.mutex);
    return d.result;
}

bool SoundRecorder::running() const {
    std::lock_guard lock(impl_->mutex);
    return !impl_->done;
}

const std::string& SoundRecorder::path() const { return impl_->path; }

}  // namespace kelvari
