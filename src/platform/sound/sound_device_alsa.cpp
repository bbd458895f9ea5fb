// The sound seam over ALSA's library: no sound server needed, though "default" goes through
// one when the desktop runs it.
#include <alsa/asoundlib.h>

#include <cstdlib>

#include "platform/sound/sound_device.h"

namespace kelvari {
namespace {

std::string alsaText(int error) { return snd_strerror(error); }

// The library's own complaints on stderr would repeat what our messages say.
extern "C" void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// How long a read or write waits for the device before it returns with nothing, so a device
// that stops answering never holds the forwarder (and whoever stops it) for long.
constexpr int kWaitMs = 200;

// Opened non-blocking: every wait is ours, with a limit.
class AlsaStream : public PcmStream {
  public:
    AlsaStream(snd_pcm_t* pcm, unsigned long period) : pcm_(pcm), period_(period) {}
    ~AlsaStream() override {
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
    }
    long read(int16_t* frames, unsigned long count) override {
        const snd_pcm_sframes_t n = snd_pcm_readi(pcm_, frames, count);
        if (n != -EAGAIN) return long(n);
        const int ready = snd_pcm_wait(pcm_, kWaitMs);
        return ready < 0 ? ready : 0;
    }
    long write(const int16_t* frames, unsigned long count) override {
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, frames, count);
        if (n != -EAGAIN) return long(n);
        const int ready = snd_pcm_wait(pcm_, kWaitMs);
        return ready < 0 ? ready : 0;
    }
    long queued() override {
        snd_pcm_sframes_t delay = 0;
        const int result = snd_pcm_delay(pcm_, &delay);
        if (result < 0) return result;
        return long(delay < 0 ? 0 : delay);
    }
    int recover(int error) override { return snd_pcm_recover(pcm_, error, 1); }
    std::string describe(int error) const override { return alsaText(error); }
    unsigned periodFrames() const override { return unsigned(period_); }

  private:
    snd_pcm_t* pcm_;
    unsigned long period_;
};

class AlsaSoundSystem : public SoundSystem {
  public:
    AlsaSoundSystem() { snd_lib_error_set_handler(quietAlsa); }

    std::vector<SoundDeviceName> devices(SoundDirection direction) override {
        std::vector<SoundDeviceName> out;
        void** hints = nullptr;
        if (snd_device_name_hint(-1, "pcm", &hints) < 0) return out;
        const char* wanted = direction == SoundDirection::Capture ? "Input" : "Output";
        for (void** h = hints; *h; ++h) {
            char* name = snd_device_name_get_hint(*h, "NAME");
            char* text = snd_device_name_get_hint(*h, "DESC");
            char* io = snd_device_name_get_hint(*h, "IOID");
            // No IOID: both ways. "null" discards everything: no choice for a user.
            if (name && (!io || std::string(io) == wanted) && std::string(name) != "null") {
                std::string description = text ? text : "";
                for (char& c : description)
                    if (c == '\n') c = ',';
                out.push_back({name, description});
            }
            free(name);
            free(text);
            free(io);
        }
        snd_device_name_free_hint(hints);
        return out;
    }
    std::unique_ptr<PcmStream> open(const std::string& device, SoundDirection direction,
                                    const SoundFormat& format, unsigned periodMs, unsigned bufferMs,
                                    unsigned long startFrames) override {
        const bool capture = direction == SoundDirection::Capture;
        const std::string what =
            std::string(capture ? "sound source" : "sound output") + " '" + device + "'";
        snd_pcm_t* pcm = nullptr;
        int result = snd_pcm_open(&pcm, device.c_str(),
                                  capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                                  SND_PCM_NONBLOCK);
        if (result < 0) throw SoundError("cannot open the " + what + ": " + alsaText(result));
        auto fail = [&](const char* step) {
            const std::string message =
                "cannot set up the " + what + " (" + step + "): " + alsaText(result);
            snd_pcm_close(pcm);
            throw SoundError(message);
        };

        snd_pcm_hw_params_t* hw;
        snd_pcm_hw_params_alloca(&hw);
        if ((result = snd_pcm_hw_params_any(pcm, hw)) < 0) fail("its capabilities");
        if ((result = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
            fail("interleaved access");
        if ((result = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16)) < 0)
            fail("16-bit samples");
        if ((result = snd_pcm_hw_params_set_channels(pcm, hw, format.channels)) < 0)
            fail((std::to_string(format.channels) + " channels").c_str());
        unsigned rate = format.rate;
        if ((result = snd_pcm_hw_params_set_rate(pcm, hw, rate, 0)) < 0)
            fail((std::to_string(rate) + " Hz").c_str());
        unsigned periodUs = periodMs * 1000;
        unsigned bufferUs = bufferMs * 1000;
        int dir = 0;
        if ((result = snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodUs, &dir)) < 0)
            fail("the period");
        dir = 0;
        if ((result = snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferUs, &dir)) < 0)
            fail("the buffer");
        if ((result = snd_pcm_hw_params(pcm, hw)) < 0) fail("its parameters");
        snd_pcm_uframes_t period = 0, buffer = 0;
        snd_pcm_hw_params_get_period_size(hw, &period, &dir);
        snd_pcm_hw_params_get_buffer_size(hw, &buffer);

        snd_pcm_sw_params_t* sw;
        snd_pcm_sw_params_alloca(&sw);
        if ((result = snd_pcm_sw_params_current(pcm, sw)) < 0) fail("its start");
        const snd_pcm_uframes_t start =
            capture ? 1 : (startFrames > buffer ? buffer : (startFrames ? startFrames : 1));
        if ((result = snd_pcm_sw_params_set_start_threshold(pcm, sw, start)) < 0 ||
            (result = snd_pcm_sw_params_set_avail_min(pcm, sw, period)) < 0 ||
            (result = snd_pcm_sw_params(pcm, sw)) < 0)
            fail("its start");
        if ((result = snd_pcm_prepare(pcm)) < 0) fail("prepare");
        return std::make_unique<AlsaStream>(pcm, period);
    }
};

}  // namespace

std::unique_ptr<SoundSystem> makeSystemSoundSystem() { return std::make_unique<AlsaSoundSystem>(); }

}  // namespace kelvari
