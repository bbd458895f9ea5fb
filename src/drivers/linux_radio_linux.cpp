// The Linux radio device family: the card operations onto a V4L2 radio node. The device keeps
// its own error for the user; an operation on no device or a failed one does nothing more.
#include "drivers/card_driver.h"
#include "platform/radio_device.h"

namespace kelvari {
namespace {

void Tune(CardContext& c, uint32_t frequency) {
    if (!c.radio) return;
    // The audio mode only when it changed: a tune is one system call.
    const bool stereo = c.state.StereoWanted != 0;
    if (c.radio->stereoMode() != stereo) c.radio->setStereo(stereo);
    c.radio->tune(frequency);
}

void Mute(CardContext& c) {
    if (c.radio) c.radio->setMuted(true);
}

void Unmute(CardContext& c) {
    if (c.radio) c.radio->setMuted(false);
}

void SetVolume(CardContext& c, uint8_t level) {
    if (level > 15) return;
    if (c.radio) c.radio->setVolume(level);
    c.state.CardVolume.store(level);
}

uint8_t ProbeNoSignal(CardContext& c) {
    if (!c.radio) return 0;
    const auto reading = c.radio->readTuner();
    return !reading || reading->signal < kNoSignalBelow ? 1 : 0;
}

uint8_t StereoPresent(CardContext& c) {
    if (!c.radio) return 0;
    const auto reading = c.radio->recentTuner();
    return reading && reading->stereo ? 1 : 0;
}

}  // namespace

const CardDriver kLinuxRadioDriver = {Tune, Mute, Unmute, SetVolume, ProbeNoSignal, StereoPresent};

}  // namespace kelvari
