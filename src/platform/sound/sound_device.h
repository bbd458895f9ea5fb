#pragma once
// The sound devices behind a seam: the few calls the forwarder makes on a capture or playback
// stream, so tests can give it a device that fails, vanishes or runs late. The real one is ALSA.
#include <cerrno>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvari {

// A stream the system suspended (ALSA's ESTRPIPE; Windows has no such code).
#ifdef ESTRPIPE
inline constexpr int kSoundSuspended = ESTRPIPE;
#else
inline constexpr int kSoundSuspended = 86;
#endif

// Interleaved signed 16-bit samples.
struct SoundFormat {
    unsigned rate = 48000;
    unsigned channels = 2;
};

struct SoundError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class PcmStream {
  public:
    virtual ~PcmStream() = default;
    // Frames moved, or a negative errno: -EPIPE an overrun or underrun, -kSoundSuspended,
    // anything else (-ENODEV, -EIO, -EBADFD) the device is gone. read waits for a period,
    // write while the buffer is full, each a limited time: 0 frames then.
    virtual long read(int16_t* frames, unsigned long count) = 0;
    virtual long write(const int16_t* frames, unsigned long count) = 0;
    // Playback: frames written and not yet heard, or a negative errno.
    virtual long queued() = 0;
    // After -EPIPE or -kSoundSuspended: 0 once the stream can run again, else a negative errno.
    virtual int recover(int error) = 0;
    // The system's words for a negative errno from the calls above.
    virtual std::string describe(int error) const = 0;
    // What the device really runs at (the system may round the period).
    virtual unsigned periodFrames() const = 0;
};

enum class SoundDirection { Capture, Playback };

struct SoundDeviceName {
    std::string name;         // what open takes: "hw:CARD=Radio,DEV=0", "default"
    std::string description;  // what the user reads: "USB Radio, USB Audio"
};

class SoundSystem {
  public:
    virtual ~SoundSystem() = default;
    // The devices the system knows for a direction, for a choice list; may take a moment.
    virtual std::vector<SoundDeviceName> devices(SoundDirection) { return {}; }
    // Opens device at format, its buffer bufferMs long in periods of periodMs. Playback starts
    // by itself once startFrames are queued. Throws SoundError with a message for the user.
    virtual std::unique_ptr<PcmStream> open(const std::string& device, SoundDirection direction,
                                            const SoundFormat& format, unsigned periodMs,
                                            unsigned bufferMs, unsigned long startFrames) = 0;
};

// This system's sound devices; null where the build has none.
std::unique_ptr<SoundSystem> makeSystemSoundSystem();

}  // namespace kelvari
