// kelvarictl listen and record with --device: the radio device's own sound card, found in a
// fake sysfs tree, is the source; without one the user is told to give --audio-source.
#include <gtest/gtest.h>

#include <sstream>

#include "support/fake_radio_device.h"
#include "support/fake_sound_system.h"
#include "support/fake_sysfs.h"
#include "support/kelvarictl_example.h"
#include "tools/card_tool.h"

namespace kelvari {
namespace {

using testing::FakeSysfs;

struct DeviceSoundTool {
    FakeRadioSystem radios;
    FakeSoundWorld world;
    FakeSysfs sys;
    DeviceSoundTool() {
        radios.node();
        world.captureVanishesAt = 10;  // ends the listen at once
    }
    ToolRun operator()(const std::vector<std::string>& args) {
        CardToolHooks hooks;
        hooks.radioSystem = &radios;
        hooks.soundSystem = [this] { return std::make_unique<FakeSoundSystem>(world); };
        hooks.sysfsRoot = sys.root.string();
        std::ostringstream out, err;
        const int status = runCardTool(args, out, err, hooks);
        return {status, out.str(), err.str()};
    }
};

TEST(KelvarictlDeviceSound, ListenTakesTheReceiversOwnSoundCard) {
    DeviceSoundTool tool;
    const auto receiver = tool.sys.usbDevice("usb1/1-4");
    std::filesystem::create_directories(receiver / "1-4:1.0");
    std::filesystem::create_directories(receiver / "1-4:1.2");
    tool.sys.radio("radio0", receiver / "1-4:1.2");
    tool.sys.card(1, "Radio", receiver / "1-4:1.0", {"pcmC1D0c"});
    const ToolRun r = tool({"--device", "/dev/radio0", "tune", "98000000", "listen", "5"});
    EXPECT_EQ(tool.world.opened, (std::vector<std::string>{"plughw:CARD=Radio,DEV=0", "default"}));
    // The fake source goes away after ten periods.
    EXPECT_EQ(r.err,
              "kelvarictl: The sound source 'plughw:CARD=Radio,DEV=0' stopped: No such device\n");
    EXPECT_EQ(r.status, 1);

    // A source given wins.
    DeviceSoundTool given;
    given({"--device", "/dev/radio0", "--audio-source", "hw:3,0", "listen", "5"});
    EXPECT_EQ(given.world.opened, (std::vector<std::string>{"hw:3,0", "default"}));
}

TEST(KelvarictlDeviceSound, AReceiverWithoutASoundCardOfItsOwnIsSaidSo) {
    DeviceSoundTool tool;
    tool.sys.radio("radio0", tool.sys.usbDevice("usb1/1-4"));
    const ToolRun r = tool({"--device", "/dev/radio0", "record", "a.flac", "5"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "kelvarictl: /dev/radio0 has no sound card of its own: give --audio-source (a "
              "receiver cabled to the line input sends its sound there)\n");
    EXPECT_TRUE(tool.world.opened.empty());
}

}  // namespace
}  // namespace kelvari
