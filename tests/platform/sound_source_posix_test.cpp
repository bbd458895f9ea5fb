/*
 * Checks how soundSourceForRadio finds the ALSA capture device that belongs to a radio node. Each
 * test lays out device folders in a fake sysfs, hangs a radio and sound cards on them, and
 * compares the returned plughw string or nullopt. A card belongs to the radio when both sit on one
 * USB device, even on different interfaces, or on one PCI device.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/sound/sound_source.h"
#include "support/fake_sysfs.h"

namespace kelvari {
namespace {

namespace fs = std::filesystem;
using testing::FakeSysfs;

TEST(SoundSourceForRadio, IsTheCaptureDeviceOfTheSoundCardOnTheSameUsbDevice) {
    FakeSysfs sys;
    const fs::path receiver = sys.usbDevice("pci0000:00/0000:00:14.0/usb1/1-2");
    const fs::path other = sys.usbDevice("pci0000:00/0000:00:14.0/usb1/1-3");
    fs::create_directories(receiver / "1-2:1.0");
    fs::create_directories(receiver / "1-2:1.2");
    fs::create_directories(other / "1-3:1.0");
    fs::create_directories(sys.root / "devices" / "pci0000:00" / "0000:00:1f.3");
    // The radio hangs on interface 1.2 and its sound card on 1.0, so the two meet only at the
    // parent folder 1-2.
    sys.radio("radio0", receiver / "1-2:1.2");
    // The desktop's own card first, a headset's next, the receiver's sound interface last.
    sys.card(0, "PCH", sys.root / "devices" / "pci0000:00" / "0000:00:1f.3",
             {"pcmC0D0c", "pcmC0D0p"});
    sys.card(1, "Headset", other / "1-3:1.0", {"pcmC1D0c", "pcmC1D0p"});
    // Device 0 only plays, so the first capture device is 1, and DEV=1 must win over the later 3.
    sys.card(2, "Radio", receiver / "1-2:1.0", {"pcmC2D1c", "pcmC2D3c", "pcmC2D0p"});

    EXPECT_EQ(soundSourceForRadio(sys.root, "/dev/radio0"), "plughw:CARD=Radio,DEV=1");
}

TEST(SoundSourceForRadio, IsNothingWithoutASharedCardWithCapture) {
    struct Case {
        const char* what;
        bool cardOnReceiver;
        bool cardCaptures;
        const char* node;
    };
    for (const Case c : {Case{"a card elsewhere only", false, true, "/dev/radio0"},
                         Case{"the receiver's card plays only", true, false, "/dev/radio0"},
                         Case{"no such radio node", true, true, "/dev/radio4"}}) {
        SCOPED_TRACE(c.what);
        FakeSysfs sys;
        const fs::path receiver = sys.usbDevice("usb1/1-2");
        const fs::path other = sys.usbDevice("usb1/1-3");
        fs::create_directories(receiver / "1-2:1.0");
        fs::create_directories(other / "1-3:1.0");
        sys.radio("radio0", receiver / "1-2:1.0");
        // This capturing card stays in every row, so falling back to an unrelated card would fail
        // the test.
        sys.card(0, "Other", other / "1-3:1.0", {"pcmC0D0c"});
        if (c.cardOnReceiver)
            sys.card(1, "Radio", receiver / "1-2:1.0", {c.cardCaptures ? "pcmC1D0c" : "pcmC1D0p"});
        EXPECT_EQ(soundSourceForRadio(sys.root, c.node), std::nullopt);
    }
    // A sysfs root that does not exist gives nullopt too, not an exception.
    EXPECT_EQ(soundSourceForRadio("/nonexistent-sysfs", "/dev/radio0"), std::nullopt);
}

TEST(SoundSourceForRadio, APciCardWithATunerIsItsOwnSource) {
    FakeSysfs sys;
    const fs::path card = sys.root / "devices" / "pci0000:00" / "0000:03:00.0";
    fs::create_directories(card);
    sys.radio("radio1", card);
    // The card's number is 3, yet the result names it by its id, FM801.
    sys.card(3, "FM801", card, {"pcmC3D0c", "pcmC3D0p"});
    EXPECT_EQ(soundSourceForRadio(sys.root, "/dev/radio1"), "plughw:CARD=FM801,DEV=0");
}

}  // namespace
}  // namespace kelvari
