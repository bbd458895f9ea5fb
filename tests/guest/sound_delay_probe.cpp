// Measures how late a tone comes back through a forwarder, for the sound guest test: plays
// silence and then a tone burst into one device while capturing another, and times the burst's
// start on both sides with the streams' own trigger timestamps, so the two need not start
// together. Prints "delay_ms D frequency_hz F level_dbfs L", exits 1 when no burst came back.
//
// Usage: sound_delay_probe PLAY_DEVICE CAPTURE_DEVICE [TONE_HZ]
#include <alsa/asoundlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr unsigned kRate = 48000, kChannels = 2, kPeriod = 480;

snd_pcm_t* openPcm(const char* name, snd_pcm_stream_t stream) {
    snd_pcm_t* pcm = nullptr;
    int e = snd_pcm_open(&pcm, name, stream, 0);
    if (e >= 0)
        e = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, kChannels,
                               kRate, 0, 100000);
    if (e < 0) {
        std::fprintf(stderr, "sound_delay_probe: %s: %s\n", name, snd_strerror(e));
        std::exit(2);
    }
    return pcm;
}

double triggerSeconds(snd_pcm_t* pcm) {
    snd_pcm_status_t* status;
    snd_pcm_status_alloca(&status);
    snd_pcm_status(pcm, status);
    snd_timestamp_t t;
    snd_pcm_status_get_trigger_tstamp(status, &t);
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sound_delay_probe PLAY_DEVICE CAPTURE_DEVICE [TONE_HZ]\n");
        return 2;
    }
    const double tone = argc > 3 ? std::atof(argv[3]) : 1000;
    snd_pcm_t* capture = openPcm(argv[2], SND_PCM_STREAM_CAPTURE);
    snd_pcm_t* play = openPcm(argv[1], SND_PCM_STREAM_PLAYBACK);

    // 0.5 s of silence, 1.5 s of tone at half scale, then silence while the capture ends.
    const unsigned burstAt = kRate / 2, burstEnd = burstAt + kRate * 3 / 2, total = kRate * 3;
    std::vector<int16_t> out(size_t(total) * kChannels, 0);
    for (unsigned i = burstAt; i < burstEnd; ++i)
        for (unsigned c = 0; c < kChannels; ++c)
            out[size_t(i) * kChannels + c] =
                int16_t(std::lround(16384 * std::sin(2 * M_PI * tone * (i - burstAt) / kRate)));
    std::vector<int16_t> in(size_t(total) * kChannels, 0);

    snd_pcm_start(capture);
    unsigned played = 0, captured = 0;
    while (captured < total) {
        // Keep the playback a few periods ahead; read what has arrived.
        if (played < total) {
            snd_pcm_sframes_t n = snd_pcm_writei(play, &out[size_t(played) * kChannels],
                                                 std::min(kPeriod, total - played));
            if (n < 0) n = snd_pcm_recover(play, int(n), 0) < 0 ? -1 : 0;
            if (n < 0) return 2;
            played += unsigned(n);
        }
        snd_pcm_sframes_t n = snd_pcm_readi(capture, &in[size_t(captured) * kChannels],
                                            std::min(kPeriod, total - captured));
        if (n < 0) n = snd_pcm_recover(capture, int(n), 0) < 0 ? -1 : 0;
        if (n < 0) return 2;
        captured += unsigned(n);
    }
    const double playStart = triggerSeconds(play), captureStart = triggerSeconds(capture);
    snd_pcm_close(play);
    snd_pcm_close(capture);

    // The burst's start: the first of a run of loud samples on the first channel.
    unsigned onset = 0;
    for (unsigned i = 0; i < total && !onset; ++i)
        if (std::abs(in[size_t(i) * kChannels]) > 4000) onset = i;
    if (!onset) {
        std::printf("no tone came back\n");
        return 1;
    }
    const double sent = playStart + double(burstAt) / kRate;
    const double heard = captureStart + double(onset) / kRate;
    // Over the steady middle of the burst: the zero crossings give the frequency, the RMS
    // the level.
    const unsigned from = onset + kRate / 4, to = std::min(total, onset + kRate);
    unsigned crossings = 0;
    double power = 0;
    for (unsigned i = from; i < to; ++i) {
        const int a = in[size_t(i - 1) * kChannels], b = in[size_t(i) * kChannels];
        if ((a < 0) != (b < 0)) ++crossings;
        power += double(b) * b;
    }
    const double seconds = double(to - from) / kRate;
    const double rms = std::sqrt(power / (to - from)) / 32768.0;
    std::printf("delay_ms %.1f frequency_hz %.1f level_dbfs %.1f\n", (heard - sent) * 1000,
                crossings / 2.0 / seconds, 20 * std::log10(rms));
    return 0;
}
