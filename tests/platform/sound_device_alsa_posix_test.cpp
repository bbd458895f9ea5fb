/*
 * Runs the system's own sound backend instead of a fake, on device names that need no hardware.
 * One test forwards sound until it is told to stop, the other checks the error from opening a
 * missing device.
 */
#include <gtest/gtest.h>

#include "platform/sound/sound_device.h"
#include "platform/sound/sound_forwarder.h"

namespace kelvari {
namespace {

using namespace std::chrono_literals;

// ALSA's own devices that need no sound card: "null" takes and gives silence.
TEST(AlsaSound, ForwardsBetweenNullDevicesUntilStopped) {
    const auto system = makeSystemSoundSystem();
    ASSERT_TRUE(system);
    ForwardingOptions o;
    o.source = "null";
    o.output = "null";
    SoundForwarder forwarder(*system, o);
    // False means the 300 ms passed with forwarding still under way; an early end would print its
    // message here.
    EXPECT_FALSE(forwarder.waitForEnd(300ms)) << forwarder.endMessage();
    forwarder.stop();
    EXPECT_FALSE(forwarder.running());
    EXPECT_EQ(forwarder.endMessage(), "");
    EXPECT_GT(forwarder.stats().frames, 0u);
}

TEST(AlsaSound, ADeviceThatDoesNotExistIsAnErrorNamingIt) {
    const auto system = makeSystemSoundSystem();
    ASSERT_TRUE(system);
    for (const auto& [device, direction, text] :
         {std::tuple{"hw:CARD=KelvariNoSuchCard", SoundDirection::Capture,
                     "cannot open the sound source 'hw:CARD=KelvariNoSuchCard': "},
          std::tuple{"no-such-pcm-name", SoundDirection::Playback,
                     "cannot open the sound output 'no-such-pcm-name': "}}) {
        try {
            system->open(device, direction, {48000, 2}, 10, 100, 0);
            ADD_FAILURE() << device << " opened";
        } catch (const SoundError& e) {
            // With position 0, rfind can match only at the start, so the reason that follows the
            // prefix is left open.
            EXPECT_EQ(std::string(e.what()).rfind(text, 0), 0u) << e.what();
        }
    }
}

}  // namespace
}  // namespace kelvari
