// Builds without a sound library: no devices.
#include "platform/sound/sound_device.h"

namespace kelvari {

std::unique_ptr<SoundSystem> makeSystemSoundSystem() { return nullptr; }

}  // namespace kelvari
