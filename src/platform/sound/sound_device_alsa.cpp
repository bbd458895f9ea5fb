// The sound seam over ALSA's library: no sound server needed, though "default" goes through
// one when the desktop runs it. The library is loaded when a device is first listed or opened.
#include <alsa/asoundlib.h>

#include <cstdlib>
#include <vector>

#include "platform/sound/sound_device.h"
#include "platform/sound/sound_library.h"

namespace kelvari {
namespace {

constexpr const char* kAlsaLibrary = "libasound.so.2";

// clang-format off
#define KELVARI_ALSA_CALLS(X) \
    X(snd_strerror) \
    X(snd_pcm_drop) \
    X(snd_pcm_close) \
    X(snd_pcm_readi) \
    X(snd_pcm_wait) \
    X(snd_pcm_writei) \
    X(snd_pcm_delay) \
    X(snd_pcm_recover) \
    X(snd_lib_error_set_handler) \
    X(snd_device_name_hint) \
    X(snd_device_name_get_hint) \
    X(snd_device_name_free_hint) \
    X(snd_pcm_open) \
    X(snd_pcm_hw_params_sizeof) \
    X(snd_pcm_hw_params_any) \
    X(snd_pcm_hw_params_set_access) \
    X(snd_pcm_hw_params_set_format) \
    X(snd_pcm_hw_params_set_channels) \
    X(snd_pcm_hw_params_set_rate) \
    X(snd_pcm_hw_params_set_period_time_near) \
    X(snd_pcm_hw_params_set_buffer_time_near) \
    X(snd_pcm_hw_params) \
    X(snd_pcm_hw_params_get_period_size) \
    X(snd_pcm_hw_params_get_buffer_size) \
    X(snd_pcm_sw_params_sizeof) \
    X(snd_pcm_sw_params_current) \
    X(snd_pcm_sw_params_set_start_threshold) \
    X(snd_pcm_sw_params_set_avail_min) \
    X(snd_pcm_sw_params) \
    X(snd_pcm_prepare)
// clang-format on

struct AlsaCalls {
// decltype takes the type from ALSA's header without using the function, so nothing here links
// against the library. The leading :: names the global function, not the member being declared.
#define KELVARI_ALSA_CALL(name) decltype(&::name) name = nullptr;
    KELVARI_ALSA_CALLS(KELVARI_ALSA_CALL)
#undef KELVARI_ALSA_CALL
};

// The library's own complaints on stderr would repeat what our messages say.
extern "C" void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// The table is filled once, even when several threads call at the same time. An exception on the
// way leaves the static unset, so the next call tries again.
const AlsaCalls& loadAlsa() {
    static const AlsaCalls calls = [] {
        void* library = openSoundLibrary(kAlsaLibrary);
        AlsaCalls c;
// #name turns the list entry into the symbol to look up, so the member and its symbol cannot drift
// apart.
#define KELVARI_ALSA_CALL(name) resolveSoundCall(library, kAlsaLibrary, #name, c.name);
        KELVARI_ALSA_CALLS(KELVARI_ALSA_CALL)
#undef KELVARI_ALSA_CALL
        c.snd_lib_error_set_handler(quietAlsa);
        return c;
    }();
    return calls;
}

// How long a read or write waits for the device before it returns with nothing, so a device
// that stops answering never holds the forwarder (and whoever stops it) for long.
constexpr int kWaitMs = 200;

// Opened non-blocking: every wait is ours, with a limit.
class AlsaStream : public PcmStream {
  public:
    // Takes over pcm, which the destructor closes. The call table is only referenced: it is the
    // static one in loadAlsa, not a local of open.
    AlsaStream(const AlsaCalls& alsa, snd_pcm_t* pcm, unsigned long period)
        : alsa(alsa), pcm_(pcm), period_(period) {}
    ~AlsaStream() override {
        // Drop stops the stream at once and discards what is still queued; close then frees the
        // handle.
        alsa.snd_pcm_drop(pcm_);
        alsa.snd_pcm_close(pcm_);
    }
    long read(int16_t* frames, unsigned long count) override {
        // Once a read has found the device empty, each waits for the next period before it
        // asks: a read that fails, a wait and a read again cost three calls a period.
        if (caughtUp_) {
            const int ready = alsa.snd_pcm_wait(pcm_, kWaitMs);
            // The wait gives 0 on timeout and a negative errno on failure, which are just the
            // values read has to return for them.
            if (ready <= 0) return ready;
        }
        const snd_pcm_sframes_t n = alsa.snd_pcm_readi(pcm_, frames, count);
        if (n != -EAGAIN) return long(n);
        caughtUp_ = true;
        const int ready = alsa.snd_pcm_wait(pcm_, kWaitMs);
        // Returns 0 even when a period is now ready; the next call fetches it. The caller
        // therefore has to take 0 as "ask again", not as the end.
        return ready < 0 ? ready : 0;
    }
    // May take fewer frames than offered, so the caller advances by the result and calls again. A
    // full buffer costs one wait of up to 200 ms and gives 0; the forwarder gives up after 25 of
    // these in a row, about 5 s.
    long write(const int16_t* frames, unsigned long count) override {
        const snd_pcm_sframes_t n = alsa.snd_pcm_writei(pcm_, frames, count);
        if (n != -EAGAIN) return long(n);
        const int ready = alsa.snd_pcm_wait(pcm_, kWaitMs);
        return ready < 0 ? ready : 0;
    }
    long queued() override {
        snd_pcm_sframes_t delay = 0;
        const int result = alsa.snd_pcm_delay(pcm_, &delay);
        if (result < 0) return result;
        // ALSA can report a negative delay after an underrun. It becomes 0 here because callers
        // read a negative result as an errno.
        return long(delay < 0 ? 0 : delay);
    }
    int recover(int error) override {
        // Prepared again, a capture starts with its first read: no period comes to wait for.
        caughtUp_ = false;
        // The last argument keeps the library from printing. An error that snd_pcm_recover does
        // not handle comes back unchanged, still negative.
        return alsa.snd_pcm_recover(pcm_, error, 1);
    }
    std::string describe(int error) const override { return alsa.snd_strerror(error); }
    unsigned periodFrames() const override { return unsigned(period_); }

  private:
    const AlsaCalls& alsa;
    snd_pcm_t* pcm_;
    unsigned long period_;
    bool caughtUp_ = false;
};

class AlsaSoundSystem : public SoundSystem {
  public:
    std::vector<SoundDeviceName> devices(SoundDirection direction) override {
        std::vector<SoundDeviceName> out;
        // Without the library there is no device to choose; opening one says why.
        const AlsaCalls* loaded = nullptr;
        try {
            loaded = &loadAlsa();
        } catch (const SoundError&) {
            return out;
        }
        const AlsaCalls& alsa = *loaded;
        void** hints = nullptr;
        // Card -1 asks for all cards and for the devices that belong to none, such as "default".
        if (alsa.snd_device_name_hint(-1, "pcm", &hints) < 0) return out;
        const char* wanted = direction == SoundDirection::Capture ? "Input" : "Output";
        // A null pointer ends the hint array.
        for (void** h = hints; *h; ++h) {
            // Each of the three strings is allocated for the caller or null when the hint lacks
            // it. They are freed below on every pass, whether or not the device is listed; free
            // accepts null.
            char* name = alsa.snd_device_name_get_hint(*h, "NAME");
            char* text = alsa.snd_device_name_get_hint(*h, "DESC");
            char* io = alsa.snd_device_name_get_hint(*h, "IOID");
            // No IOID: both ways. "null" discards everything: no choice for a user.
            if (name && (!io || std::string(io) == wanted) && std::string(name) != "null") {
                std::string description = text ? text : "";
                // A description can span several lines; commas keep it on one row of a list.
                for (char& c : description)
                    if (c == '\n') c = ',';
                out.push_back({name, description});
            }
            free(name);
            free(text);
            free(io);
        }
        alsa.snd_device_name_free_hint(hints);
        return out;
    }
    // Narrows the device's capabilities one demand at a time, installs the result, reads back what
    // was granted, then sets when the stream starts and wakes. The hardware parameters come first
    // because the start threshold depends on the real buffer size. Until AlsaStream takes pcm at
    // the end, fail is what closes it.
    std::unique_ptr<PcmStream> open(const std::string& device, SoundDirection direction,
                                    const SoundFormat& format, unsigned periodMs, unsigned bufferMs,
                                    unsigned long startFrames) override {
        const AlsaCalls& alsa = loadAlsa();
        const auto alsaText = [&](int error) { return std::string(alsa.snd_strerror(error)); };
        const bool capture = direction == SoundDirection::Capture;
        const std::string what =
            std::string(capture ? "sound source" : "sound output") + " '" + device + "'";
        snd_pcm_t* pcm = nullptr;
        // Non-blocking mode is what makes reads and writes return -EAGAIN, on which AlsaStream's
        // own limited waits depend.
        int result = alsa.snd_pcm_open(&pcm, device.c_str(),
                                       capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                                       SND_PCM_NONBLOCK);
        if (result < 0) throw SoundError("cannot open the " + what + ": " + alsaText(result));
        // Captures result by reference, so the message carries the error of the call that just
        // failed. It always throws, so no step after a failed one runs.
        auto fail = [&](const char* step) {
            const std::string message =
                "cannot set up the " + what + " (" + step + "): " + alsaText(result);
            alsa.snd_pcm_close(pcm);
            throw SoundError(message);
        };

        // The structure is opaque and its size known only to the loaded library. ALSA's usual
        // alloca macros would call the sizeof function directly instead of through the table.
        std::vector<char> hwSpace(alsa.snd_pcm_hw_params_sizeof());
        auto* hw = reinterpret_cast<snd_pcm_hw_params_t*>(hwSpace.data());
        if ((result = alsa.snd_pcm_hw_params_any(pcm, hw)) < 0) fail("its capabilities");
        if ((result = alsa.snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) <
            0)
            fail("interleaved access");
        if ((result = alsa.snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16)) < 0)
            fail("16-bit samples");
        if ((result = alsa.snd_pcm_hw_params_set_channels(pcm, hw, format.channels)) < 0)
            fail((std::to_string(format.channels) + " channels").c_str());
        unsigned rate = format.rate;
        // Asks for the exact rate: a device that cannot run at it fails here rather than running
        // at a near one, which would change the sound's speed.
        if ((result = alsa.snd_pcm_hw_params_set_rate(pcm, hw, rate, 0)) < 0)
            fail((std::to_string(rate) + " Hz").c_str());
        // ALSA counts these in microseconds: 20 ms becomes 20000. The "near" calls may move both
        // values to what the device can do.
        unsigned periodUs = periodMs * 1000;
        unsigned bufferUs = bufferMs * 1000;
        int dir = 0;
        if ((result = alsa.snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodUs, &dir)) < 0)
            fail("the period");
        // The period call writes its rounding direction into dir, so it is cleared before the
        // buffer call reads it.
        dir = 0;
        if ((result = alsa.snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferUs, &dir)) < 0)
            fail("the buffer");
        if ((result = alsa.snd_pcm_hw_params(pcm, hw)) < 0) fail("its parameters");
        snd_pcm_uframes_t period = 0, buffer = 0;
        alsa.snd_pcm_hw_params_get_period_size(hw, &period, &dir);
        alsa.snd_pcm_hw_params_get_buffer_size(hw, &buffer);

        std::vector<char> swSpace(alsa.snd_pcm_sw_params_sizeof());
        auto* sw = reinterpret_cast<snd_pcm_sw_params_t*>(swSpace.data());
        if ((result = alsa.snd_pcm_sw_params_current(pcm, sw)) < 0) fail("its start");
        // A capture starts with its first read. Playback is held within 1 and the buffer size:
        // with a buffer of 4096 frames, a startFrames of 6000 becomes 4096, since a queue can
        // never reach a threshold larger than its buffer.
        const snd_pcm_uframes_t start =
            capture ? 1 : (startFrames > buffer ? buffer : (startFrames ? startFrames : 1));
        // avail_min makes snd_pcm_wait return once a whole period can be moved, not for every few
        // frames. The chain stops at the first failure, so result still holds its error for fail.
        if ((result = alsa.snd_pcm_sw_params_set_start_threshold(pcm, sw, start)) < 0 ||
            (result = alsa.snd_pcm_sw_params_set_avail_min(pcm, sw, period)) < 0 ||
            (result = alsa.snd_pcm_sw_params(pcm, sw)) < 0)
            fail("its start");
        if ((result = alsa.snd_pcm_prepare(pcm)) < 0) fail("prepare");
        return std::make_unique<AlsaStream>(alsa, pcm, period);
    }
};

}  // namespace

// Succeeds even where ALSA is not installed: devices then lists nothing, and the failure shows
// when a device is opened.
std::unique_ptr<SoundSystem> makeSystemSoundSystem() { return std::make_unique<AlsaSoundSystem>(); }

}  // namespace kelvari
