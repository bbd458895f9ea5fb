// The Linux radio device family: the card operations onto a V4L2 radio device. The device keeps
// its own error for the user; an operation on a failed device does nothing more.
#include "drivers/card_driver.h"
#include "drivers/station_test.h"
#include "platform/radio_device/radio_device.h"

namespace kelvari {
namespace {

void Tune(CardContext& c, uint32_t frequency) {
    // The audio mode only when it changed: a tune is one system call.
    const bool stereo = c.state.StereoWanted != 0;
    if (c.device->stereoMode() != stereo) c.device->setStereo(stereo);
    c.device->tune(frequency);
}

void Mute(CardContext& c) { c.device->setMuted(true); }

void Unmute(CardContext& c) { c.device->setMuted(false); }

void SetVolume(CardContext& c, uint8_t level) {
    if (level > 15) return;
    c.device->setVolume(level);
    c.state.CardVolume.store(level);
}

// The test that fits how this device reports its signal.
uint8_t ProbeNoSignal(CardContext& c) {
    const auto reading = c.device->readTuner();
    if (!reading) return 1;
    if (c.stationTest) return c.stationTest->station(*reading) ? 0 : 1;
    return reading->signal < kNoSignalBelow ? 1 : 0;
}

// The tray's picture asks every tick: the device answers at most a few times a second.
uint8_t StereoPresent(CardContext& c) {
    const auto reading = c.device->recentTuner();
    return reading && reading->stereo ? 1 : 0;
}

}  // namespace

const CardOperations kLinuxRadioOperations = {Tune,      Mute,          Unmute,
                                              SetVolume, ProbeNoSignal, StereoPresent};

}  // namespace kelvari
