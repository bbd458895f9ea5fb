// The Linux radio device family against a fake node behind its system-call seam: units,
// controls, the signal threshold, and every way a device can be missing, refused, busy or gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/band.h"
#include "core/dispatch.h"
#include "core/radio_device/radio_device_session.h"
#include "platform/ports/recording_bus.h"
#include "platform/radio_device/rds.h"
#include "support/fake_radio_device.h"
#include "support/temp_folder.h"

namespace kelvari {
namespace {

struct RadioBench {
    RadioBench() {
        system.node();  // /dev/radio0, as a receiver is by default
        dispatch.setCard(LinuxRadioDevice);
        dispatch.setRadioDevice(&device);
    }
    bool open(const std::string& path = "/dev/radio0") { return device.open(path); }

    FakeRadioSystem system;
    RadioDevice device{system};
    RecordingBus bus;
    PortAccess io{&bus};
    RadioState state;
    CardDispatch dispatch{state, io};
};

TEST(RadioDevice, TunesInTheTunersUnitsWithOneSystemCall) {
    struct Case {
        uint32_t capability;
        uint32_t hz;
        uint32_t units;
    } cases[] = {
        {V4L2_TUNER_CAP_LOW, 98000000, 1568000},  // 62.5 Hz
        {V4L2_TUNER_CAP_LOW, 87512500, 1400200},
        {V4L2_TUNER_CAP_LOW, 87500031, 1400000},  // rounded to the nearest unit
        {0, 98000000, 1568},                      // 62.5 kHz
        {0, 98050000, 1569},
        {V4L2_TUNER_CAP_1HZ, 98012345, 98012345},
    };
    for (const Case& c : cases) {
        RadioBench b;
        b.system.node().tunerCapability = c.capability;
        b.system.node().rangeLow = 0;
        b.system.node().rangeHigh = 0xFFFFFFFF;
        ASSERT_TRUE(b.open());
        b.state.StereoWanted = 1;
        b.dispatch.Tune(c.hz);  // the first also sets the audio mode
        const size_t mark = b.system.calls.size();
        b.dispatch.Tune(c.hz);
        EXPECT_EQ(b.system.node().frequency, c.units) << c.hz;
        ASSERT_EQ(b.system.callsSince(mark), 1u);
        EXPECT_EQ(b.system.calls.back(), "S_FREQUENCY " + std::to_string(c.units));
        const uint64_t unitMilliHz = c.capability & V4L2_TUNER_CAP_1HZ   ? 1000
                                     : c.capability & V4L2_TUNER_CAP_LOW ? 62500
                                                                         : 62500000;
        EXPECT_EQ(b.device.frequency(), uint32_t(c.units * unitMilliHz / 1000))
            << "the tuned frequency reads back in hertz";
    }
}

TEST(RadioDevice, ReportsItsCardTunerRangeAndRds) {
    RadioBench b;
    b.system.node().tunerCapability &= ~V4L2_TUNER_CAP_RDS_BLOCK_IO;
    ASSERT_TRUE(b.open());
    EXPECT_EQ(b.device.info().card, "Fake Radio");
    EXPECT_EQ(b.device.info().tuner, "FM Receiver");
    EXPECT_EQ(b.device.info().lowHz, 87500000u);
    EXPECT_EQ(b.device.info().highHz, 108000000u);
    EXPECT_FALSE(b.device.info().rds) << "RDS only read in blocks counts";
    RadioBench withRds;
    ASSERT_TRUE(withRds.open());
    EXPECT_TRUE(withRds.device.info().rds);
}

TEST(RadioDevice, VolumeLevelsMapLinearlyOntoTheControlsRange) {
    struct Case {
        int32_t min, max, step;
        uint8_t level;
        int32_t value;
    } cases[] =
        {
            {0, 255, 1, 0, 0},     {0, 255, 1, 15, 255}, {0, 255, 1, 8, 136},
            {0, 255, 1, 1, 17},    {0, 15, 1, 7, 7},     {-30, 0, 1, 0, -30},
            {-30, 0, 1, 15, 0},    {10, 40, 5, 7, 25},   {0, 65535, 4096, 8, 36864},
            {0, 255, 1, 200, 255},  // a level above the slider's counts as its top
        };
    for (const Case& c : cases) {
        RadioBench b;
        FakeNode& n = b.system.node();
        n.volumeMin = c.min;
        n.volumeMax = c.max;
        n.volumeStep = c.step;
        ASSERT_TRUE(b.open());
        ASSERT_TRUE(b.device.setVolume(c.level));
        EXPECT_EQ(n.volume, c.value) << c.min << ".." << c.max << " level " << int(c.level);
    }
}

TEST(RadioDevice, MutesThroughTheMuteControlElseTheVolumesBottom) {
    RadioBench b;
    ASSERT_TRUE(b.open());
    b.dispatch.SetVolume(10);
    b.dispatch.Mute();
    EXPECT_EQ(b.system.node().mute, 1);
    EXPECT_EQ(b.system.node().volume, 170) << "the volume stays where it was";
    b.dispatch.Unmute();
    EXPECT_EQ(b.system.node().mute, 0);

    RadioBench noMute;
    noMute.system.node().hasMute = false;
    noMute.system.node().volumeMin = 5;
    ASSERT_TRUE(noMute.open());
    noMute.dispatch.SetVolume(15);
    noMute.dispatch.Mute();
    EXPECT_EQ(noMute.system.node().volume, 5);
    noMute.dispatch.SetVolume(3);  // while muted: remembered, not heard
    EXPECT_EQ(noMute.system.node().volume, 5);
    noMute.dispatch.Unmute();
    EXPECT_EQ(noMute.system.node().volume, 55);
    EXPECT_EQ(noMute.state.CardVolume.load(), 3);

    // Muted before any level was set: back to where the device stood.
    RadioBench untouched;
    untouched.system.node().hasMute = false;
    untouched.system.node().volume = 120;
    ASSERT_TRUE(untouched.open());
    untouched.dispatch.Mute();
    EXPECT_EQ(untouched.system.node().volume, 0);
    untouched.dispatch.Unmute();
    EXPECT_EQ(untouched.system.node().volume, 120);

    RadioBench neither;
    neither.system.node().hasMute = false;
    neither.system.node().hasVolume = false;
    ASSERT_TRUE(neither.open());
    const size_t mark = neither.system.calls.size();
    neither.dispatch.SetVolume(4);
    neither.dispatch.Mute();
    neither.dispatch.Unmute();
    EXPECT_EQ(neither.system.callsSince(mark), 0u) << "no control: nothing is sent";
    EXPECT_TRUE(neither.device.error().empty());
}

TEST(RadioDevice, LeavesControlsItDoesNotKnowAlone) {
    RadioBench b;
    ASSERT_TRUE(b.open());
    b.dispatch.Tune(98000000);
    b.dispatch.SetVolume(7);
    b.dispatch.Mute();
    b.dispatch.Unmute();
    b.dispatch.ProbeNoSignal();
    EXPECT_EQ(b.system.node().otherControl, 7);
    for (const std::string& call : b.system.calls)
        EXPECT_TRUE(call.find("S_CTRL") != 0 || call.find(" mute ") != std::string::npos ||
                    call.find(" volume ") != std::string::npos)
            << call;
}

TEST(RadioDevice, StereoOrMonoGoesToTheAudioModeOnlyWhenItChanges) {
    RadioBench b;
    ASSERT_TRUE(b.open());
    b.state.StereoWanted = 0;
    b.dispatch.Tune(98000000);
    EXPECT_EQ(b.system.node().audmode, uint32_t(V4L2_TUNER_MODE_MONO));
    size_t mark = b.system.calls.size();
    b.dispatch.Tune(98100000);
    EXPECT_EQ(b.system.callsSince(mark), 1u);
    b.state.StereoWanted = 1;
    mark = b.system.calls.size();
    b.dispatch.Tune(98100000);
    EXPECT_EQ(b.system.node().audmode, uint32_t(V4L2_TUNER_MODE_STEREO));
    EXPECT_EQ(b.system.callsSince(mark), 2u);
}

// The default sensitivity is 40 % of full scale (26214): a scaled signal's station at 31 dBuV
// of 75 passes, as the tuner chips' own seek takes it.
TEST(RadioDevice, NoSignalBelowTheSensitivityAndStereoFromTheSubchannels) {
    struct Case {
        int32_t signal;
        uint32_t rxsubchans;
        int noSignal;
        int stereo;
    } cases[] = {
        {0, 0, 1, 0},
        {26213, V4L2_TUNER_SUB_MONO, 1, 0},
        {26214, V4L2_TUNER_SUB_STEREO, 0, 1},
        {27063, V4L2_TUNER_SUB_MONO, 0, 0},  // 31 dBuV on si470x's scale
        {65535, V4L2_TUNER_SUB_MONO | V4L2_TUNER_SUB_STEREO, 0, 1},
        {65535, V4L2_TUNER_SUB_MONO, 0, 0},
    };
    for (const Case& c : cases) {
        RadioBench b;
        b.system.node().signal = c.signal;
        b.system.node().rxsubchans = c.rxsubchans;
        ASSERT_TRUE(b.open());
        EXPECT_EQ(b.dispatch.ProbeNoSignal(), c.noSignal) << c.signal;
        b.system.clockMs += 1000;
        EXPECT_EQ(b.dispatch.StereoPresent(), c.stereo) << c.rxsubchans;
    }
}

TEST(RadioDevice, TheStereoPictureReadsTheDeviceAtMostFourTimesASecond) {
    RadioBench b;
    ASSERT_TRUE(b.open());
    const size_t mark = b.system.calls.size();
    for (int tick = 0; tick < 100; ++tick) {  // one second of 10 ms ticks
        b.dispatch.StereoPresent();
        b.system.clockMs += 10;
    }
    EXPECT_EQ(b.system.callsSince(mark), 4u);
    b.system.node().rxsubchans = V4L2_TUNER_SUB_MONO;
    b.dispatch.Tune(99000000);  // a new frequency is read afresh
    EXPECT_EQ(b.dispatch.StereoPresent(), 0);
}

TEST(RadioDevice, OpenErrorsSayWhatIsWrongAndWhatToDo) {
    struct Case {
        const char* name;
        void (*setUp)(FakeNode&);
        const char* message;
    } cases[] = {
        {"missing", [](FakeNode& n) { n.present = false; },
         "/dev/radio0: No such file or directory (no radio device there: is the receiver "
         "plugged in and its driver loaded?)"},
        {"refused", [](FakeNode& n) { n.openError = EACCES; },
         "/dev/radio0: Permission denied (join the group 'video' to use it: sudo adduser $USER "
         "video, then log in again)"},
        {"refused, root's", [](FakeNode& n) { n.openError = EACCES, n.group = "root"; },
         "/dev/radio0: Permission denied (ask for read and write access to it)"},
        {"busy", [](FakeNode& n) { n.openError = EBUSY; },
         "/dev/radio0: Device or resource busy (another program is using it)"},
        {"unplugged", [](FakeNode& n) { n.unplugged = true; },
         "/dev/radio0: No such device (the receiver was unplugged or its driver unloaded)"},
        {"not V4L2", [](FakeNode& n) { n.answersQuerycap = false; },
         "/dev/radio0 is not a radio device"},
        {"a camera", [](FakeNode& n) { n.caps = V4L2_CAP_VIDEO_CAPTURE; },
         "/dev/radio0 is not a radio device"},
        {"a transmitter", [](FakeNode& n) { n.caps = V4L2_CAP_MODULATOR | V4L2_CAP_RDS_OUTPUT; },
         "/dev/radio0 is a radio transmitter, not a receiver"},
    };
    for (const Case& c : cases) {
        RadioBench b;
        c.setUp(b.system.node());
        EXPECT_FALSE(b.open()) << c.name;
        EXPECT_EQ(b.device.error(), c.message) << c.name;
        EXPECT_EQ(b.system.openDescriptors(), 0u) << c.name;
        // Every operation is then harmless.
        b.dispatch.Tune(98000000);
        b.dispatch.Mute();
        b.dispatch.SetVolume(3);
        EXPECT_EQ(b.dispatch.ProbeNoSignal(), 1) << c.name;
        EXPECT_EQ(b.dispatch.StereoPresent(), 0) << c.name;
        EXPECT_FALSE(b.device.error().empty());
    }
}

// What is no radio receiver is told once and left alone: no claim, no second open, however
// often the tray, the scan or the user ask; choosing it again looks at it again. What may come
// back (a receiver unplugged or not there yet) is tried again.
TEST(RadioDevice, WhatIsNoRadioReceiverIsRefusedOnceAndNotTriedAgain) {
    struct Case {
        const char* name;
        void (*setUp)(FakeNode&);
        const char* message;
        bool triedAgain;
    } cases[] = {
        {"a regular file", [](FakeNode& n) { n.kind = "a regular file"; },
         "/dev/radio0 is not a radio device: it is a regular file", false},
        {"another driver's node",
         [](FakeNode& n) { n.kind = "a character device of another driver (10:130)"; },
         "/dev/radio0 is not a radio device: it is a character device of another driver (10:130)",
         false},
        {"a V4L2 node that answers no V4L2 call", [](FakeNode& n) { n.answersQuerycap = false; },
         "/dev/radio0 is not a radio device", false},
        {"a camera", [](FakeNode& n) { n.caps = V4L2_CAP_VIDEO_CAPTURE; },
         "/dev/radio0 is not a radio device", false},
        // A TV card's node typed in by hand: a tuner, but for pictures.
        {"a TV tuner", [](FakeNode& n) { n.caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_TUNER; },
         "/dev/radio0 is not a radio device", false},
        {"a transmitter",
         [](FakeNode& n) { n.caps = V4L2_CAP_MODULATOR | V4L2_CAP_RDS_OUTPUT | V4L2_CAP_RADIO; },
         "/dev/radio0 is a radio transmitter, not a receiver", false},
        {"missing", [](FakeNode& n) { n.present = false; }, nullptr, true},
        {"unplugged", [](FakeNode& n) { n.unplugged = true; }, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RadioBench b;
        c.setUp(b.system.node());
        EXPECT_FALSE(b.open());
        if (c.message) {
            EXPECT_EQ(b.device.error(), c.message);
        }
        EXPECT_EQ(b.device.refused(), !c.triedAgain);
        EXPECT_EQ(b.device.ownsCard(), c.triedAgain) << "a refused path holds no claim";
        const uint32_t generation = b.device.errorGeneration();
        const int opens = b.system.openCount;
        const size_t mark = b.system.calls.size();
        for (int i = 0; i < 3; ++i) {
            b.system.clockMs += 2 * RadioDevice::kReopenEveryMs;
            b.dispatch.Tune(98000000);
            b.dispatch.ProbeNoSignal();
        }
        EXPECT_EQ(b.device.errorGeneration(), generation) << "told once";
        if (c.triedAgain) {
            EXPECT_GT(b.system.callsSince(mark), 0u);
        } else {
            EXPECT_EQ(b.system.callsSince(mark), 0u) << "tried again";
            EXPECT_EQ(b.system.openCount, opens);
        }
        // Chosen again, once it is a receiver: looked at afresh.
        b.system.node() = FakeNode{};
        EXPECT_TRUE(b.open());
        EXPECT_TRUE(b.device.ownsCard());
    }
}

// What the node itself can do decides, not what its device can: vivid's receiver shares a
// device with a camera and a transmitter. Drivers older than device_caps tell only the one.
TEST(RadioDevice, WhatTheNodeItselfCanDoDecides) {
    constexpr uint32_t kReceiver = V4L2_CAP_RADIO | V4L2_CAP_TUNER | V4L2_CAP_RDS_CAPTURE;
    constexpr uint32_t kTransmitter = V4L2_CAP_RADIO | V4L2_CAP_MODULATOR | V4L2_CAP_RDS_OUTPUT;
    struct Case {
        const char* name;
        uint32_t caps, otherNodesCaps;
        bool givesDeviceCaps;
        const char* message;  // nullptr: opened
    } cases[] = {
        {"a receiver beside a camera and a transmitter", kReceiver,
         V4L2_CAP_VIDEO_CAPTURE | kTransmitter, true, nullptr},
        {"a transmitter beside a receiver", kTransmitter, kReceiver, true,
         "/dev/radio0 is a radio transmitter, not a receiver"},
        {"a camera beside a receiver", V4L2_CAP_VIDEO_CAPTURE, kReceiver, true,
         "/dev/radio0 is not a radio device"},
        {"a receiver of an older driver", kReceiver, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RadioBench b;
        FakeNode& n = b.system.node();
        n.caps = c.caps;
        n.otherNodesCaps = c.otherNodesCaps;
        n.givesDeviceCaps = c.givesDeviceCaps;
        EXPECT_EQ(b.open(), c.message == nullptr);
        EXPECT_EQ(b.device.error(), c.message ? c.message : "");
        ASSERT_EQ(listRadioDevices(b.system).size(), 1u);
        EXPECT_EQ(listRadioDevices(b.system)[0].receiver, c.message == nullptr);
    }
}

// Another node chosen: the claim goes with the choice, the old card free for others at once.
TEST(RadioDevice, TheClaimFollowsTheNodeChosen) {
    RadioBench b;
    b.system.node("/dev/radio1");
    ASSERT_TRUE(b.open("/dev/radio0"));
    ASSERT_TRUE(b.open("/dev/radio1"));
    RadioDevice other(b.system);
    EXPECT_FALSE(other.open("/dev/radio1")) << "the node chosen is held";
    EXPECT_NE(other.error().find("is in use by process"), std::string::npos) << other.error();
    EXPECT_TRUE(other.open("/dev/radio0")) << other.error();
    // And back: the first is now the other's, the second free again.
    EXPECT_FALSE(b.open("/dev/radio0"));
    EXPECT_FALSE(b.device.ownsCard());
    RadioDevice third(b.system);
    EXPECT_TRUE(third.open("/dev/radio1")) << third.error();
}

// Each reopen looks at what the path is now: a file put where the receiver was is not opened.
TEST(RadioDevice, AReopenLooksAtThePathAgain) {
    RadioBench b;
    ASSERT_TRUE(b.open());
    b.system.node().unplugged = true;
    b.dispatch.Tune(98000000);
    EXPECT_FALSE(b.device.isOpen());
    b.system.node() = FakeNode{};
    b.system.node().kind = "a regular file";
    const int opens = b.system.openCount;
    b.dispatch.Tune(99000000);
    EXPECT_EQ(b.system.openCount, opens);
    EXPECT_EQ(b.device.error(), "/dev/radio0 is not a radio device: it is a regular file");
    EXPECT_FALSE(b.device.ownsCard());
}

// The system's own calls: only a V4L2 node is opened; the rest is named for the message and
// never opened (opening some nodes does harm by itself, a watchdog's starts its count).
TEST(RadioDevice, TheSystemOpensOnlyAV4l2Node) {
    RadioSystemCalls& system = realRadioSystemCalls();
    const TempFolder scratch("kelvari-radio-kinds");
    const std::string folder = scratch.path.string();
    const std::string file = folder + "/radio0", pipe = folder + "/pipe";
    std::ofstream(file) << "not a radio";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string kind;
    } cases[] = {
        {file, "a regular file"},
        {folder, "a folder"},
        {pipe, "a pipe"},
        {"/dev/null", "a character device of another driver (1:3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(system.nodeKind(c.path), c.kind);
        EXPECT_EQ(system.open(c.path), -ENOTTY);
        // Nor for its claim, which the path may lead to once it was looked at.
        EXPECT_FALSE(system.claim(CardName::device(c.path), c.path).held());
    }
    EXPECT_EQ(system.nodeKind(folder + "/missing"), "");
    EXPECT_EQ(system.open(folder + "/missing"), -ENOENT);
    // A pipe opened for its claim would have a reader while the claim lasts.
    const CardClaim pipeClaim = system.claim(CardName::device(pipe), pipe);
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_EQ(writer < 0 ? errno : 0, ENXIO) << "the pipe was opened for its claim";
    if (writer >= 0) ::close(writer);
}

TEST(RadioDevice, AnUnpluggedDeviceComesBackTunedAsItWas) {
    RadioBench b;
    ASSERT_TRUE(b.open());
    b.dispatch.SetVolume(5);
    b.dispatch.Tune(98000000);
    FakeNode& n = b.system.node();
    n.unplugged = true;
    b.dispatch.Tune(101000000);
    EXPECT_EQ(b.device.error(),
              "/dev/radio0: No such device (the receiver was unplugged or its driver unloaded)");
    EXPECT_FALSE(b.device.isOpen());
    EXPECT_EQ(b.system.openDescriptors(), 0u) << "the dead descriptor is closed";
    const uint32_t generation = b.device.errorGeneration();
    b.dispatch.Mute();  // still gone: tried again, the same message
    EXPECT_EQ(b.device.errorGeneration(), generation);

    // Back with its defaults, as a replugged receiver is.
    n = FakeNode{};
    // The scan's and the tray's reads try again only every few seconds...
    const int opensBefore = b.system.openCount;
    size_t mark = b.system.calls.size();
    for (int i = 0; i < 100; ++i) {
        b.dispatch.ProbeNoSignal();
        b.system.clockMs += 10;
    }
    EXPECT_EQ(b.system.callsSince(mark), 0u) << "a second after the last try: not yet";
    b.system.clockMs += RadioDevice::kReopenEveryMs;
    EXPECT_EQ(b.dispatch.ProbeNoSignal(), 0);
    EXPECT_EQ(b.system.openCount, opensBefore + 1);
    // ...and it has what it had, muted as asked while it was away, on the last frequency.
    EXPECT_TRUE(b.device.error().empty());
    EXPECT_EQ(n.frequency, 1616000u);
    EXPECT_EQ(n.mute, 1);
    EXPECT_EQ(n.volume, 85);

    // A user's action tries at once.
    n.unplugged = true;
    b.dispatch.ProbeNoSignal();
    n.unplugged = false;
    b.dispatch.Tune(99000000);
    EXPECT_TRUE(b.device.isOpen());
    EXPECT_EQ(n.frequency, 1584000u);
}

// A scan's sampler probes on its own thread, where an unplugged or returning device changes
// its message, while the tray and the hint read that message on the interface thread.
TEST(RadioDevice, ItsMessageIsReadWhileAScanChangesIt) {
    RadioBench b;
    ASSERT_TRUE(b.open());
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        for (int i = 0; i < 400; ++i) {
            b.system.node().unplugged = i % 2 == 0;
            b.system.clockMs += RadioDevice::kReopenEveryMs;
            b.dispatch.ProbeNoSignal();
        }
        sampling = false;
    });
    while (sampling) {
        const std::string message = b.device.error();
        if (!message.empty()) {
            EXPECT_EQ(message.rfind("/dev/radio0: ", 0), 0u) << message;
        }
        (void)b.device.errorGeneration();
    }
    sampler.join();
    EXPECT_GT(b.device.errorGeneration(), 100u) << "it went and came back each time";
}

// One card, one owner: the device is claimed before it is opened, a link to it is the same
// card, the claim outlives an unplugging and goes with close(); while another holds it the
// device is tried again as a gone one is, and comes back tuned as asked meanwhile.
TEST(RadioDevice, OneOwnerPerCardALinkIsTheSameCard) {
    RadioBench b;
    b.system.links["/dev/fmradio"] = "/dev/radio0";
    const std::string holder = std::to_string(::getpid());
    CardClaim other = claimCard(b.system.asClaimed(CardName::device("/dev/radio0")));
    EXPECT_FALSE(b.open("/dev/fmradio"));
    EXPECT_EQ(b.device.error().rfind("the radio device /dev/fmradio (/dev/radio0) is in use by "
                                     "process " +
                                         holder,
                                     0),
              0u)
        << b.device.error();
    EXPECT_EQ(b.system.openCount, 0) << "not opened while another holds it";
    b.dispatch.Tune(98000000);  // an action tries again at once: still held
    EXPECT_EQ(b.system.openCount, 0);
    const uint32_t generation = b.device.errorGeneration();

    // Let go: the tray's reads take it within a few seconds, tuned as asked meanwhile.
    other.release();
    b.dispatch.StereoPresent();
    EXPECT_EQ(b.system.openCount, 0) << "not before the next try is due";
    b.system.clockMs += RadioDevice::kReopenEveryMs;
    b.dispatch.StereoPresent();
    EXPECT_TRUE(b.device.error().empty());
    EXPECT_NE(b.device.errorGeneration(), generation);
    EXPECT_EQ(b.system.node().frequency, 1568000u);

    // Now ours, under either name, also while unplugged; listing the devices claims nothing.
    RadioDevice second(b.system);
    for (const std::string path : {"/dev/radio0", "/dev/fmradio"}) {
        EXPECT_FALSE(second.open(path));
        EXPECT_NE(second.error().find("is in use by process " + holder), std::string::npos)
            << second.error();
    }
    ASSERT_EQ(listRadioDevices(b.system).size(), 1u);
    EXPECT_TRUE(listRadioDevices(b.system)[0].info);
    b.system.node().unplugged = true;
    b.dispatch.Tune(99000000);
    EXPECT_FALSE(b.device.isOpen());
    EXPECT_FALSE(second.open("/dev/radio0")) << "an unplugged receiver stays ours";
    b.system.node().unplugged = false;

    // Closed: the card is free for the next owner.
    b.device.close();
    EXPECT_TRUE(second.open("/dev/fmradio")) << second.error();
    EXPECT_FALSE(b.open("/dev/radio0"));
}

TEST(RadioDevice, TheFamilyTouchesNoPort) {
    RadioBench b;
    b.bus.setReads({0x00});
    ASSERT_TRUE(b.open());
    b.dispatch.Tune(98000000);
    b.dispatch.Mute();
    b.dispatch.Unmute();
    b.dispatch.SetVolume(5);
    b.dispatch.ProbeNoSignal();
    b.dispatch.StereoPresent();
    EXPECT_TRUE(b.bus.events().empty());
    // Without a device chosen it does nothing at all, and the scan counts no sample.
    b.dispatch.setRadioDevice(nullptr);
    const size_t mark = b.system.calls.size();
    b.dispatch.Tune(99000000);
    EXPECT_EQ(b.dispatch.ProbeNoSignal(), 0);
    EXPECT_EQ(b.system.callsSince(mark), 0u);
}

TEST(RadioDevice, ListsEveryNodeWithWhatItSaysOrWhyNot) {
    FakeRadioSystem system;
    system.node("/dev/radio0");
    system.node("/dev/radio1").openError = EACCES;
    system.node("/dev/radio2").caps = V4L2_CAP_MODULATOR | V4L2_CAP_RDS_OUTPUT;
    const auto nodes = listRadioDevices(system);
    ASSERT_EQ(nodes.size(), 3u);
    ASSERT_TRUE(nodes[0].info);
    EXPECT_EQ(nodes[0].info->card, "Fake Radio");
    EXPECT_FALSE(nodes[1].info);
    EXPECT_NE(nodes[1].error.find("group 'video'"), std::string::npos);
    EXPECT_NE(nodes[2].error.find("transmitter"), std::string::npos);
    EXPECT_EQ(system.openDescriptors(), 0u);
    // Refused ones are listed with why, but only receivers are offered as a choice.
    EXPECT_TRUE(nodes[1].receiver);
    EXPECT_FALSE(nodes[2].receiver);
    RadioBench b;
    b.system.nodes = system.nodes;
    const auto session = makeRadioDeviceSession(b.dispatch, &b.system);
    std::vector<std::string> offered;
    for (const RadioDeviceEntry& entry : session->devices()) offered.push_back(entry.path);
    EXPECT_EQ(offered, (std::vector<std::string>{"/dev/radio0", "/dev/radio1"}));
}

// A tuner of 0.52 to 108 MHz that lists its bands: medium wave, and FM from fmLow to fmHigh
// (in 62.5 Hz units).
void giveMediumWaveAndFm(FakeNode& n, uint32_t fmLow, uint32_t fmHigh) {
    n.rangeLow = 8320;
    n.tunerCapability |= V4L2_TUNER_CAP_FREQ_BANDS;
    v4l2_frequency_band am{}, fm{};
    am.capability = fm.capability = V4L2_TUNER_CAP_LOW;
    am.rangelow = 8320;
    am.rangehigh = 27360;
    am.modulation = V4L2_BAND_MODULATION_AM;
    fm.index = 1;
    fm.rangelow = fmLow;
    fm.rangehigh = fmHigh;
    fm.modulation = V4L2_BAND_MODULATION_FM;
    n.bands = {am, fm};
}

// The session hands the receiver what the device in use reports of its bands, for the dial:
// nothing before one is open or once it has gone.
TEST(RadioDevice, TheSessionReportsTheBandsOfTheDeviceInUseWhileItIsOpen) {
    FakeRadioSystem system;
    FakeNode& n = system.node();
    giveMediumWaveAndFm(n, 1024000, 1728000);  // FM 64 to 108 MHz
    RecordingBus bus;
    PortAccess io{&bus};
    RadioState state;
    CardDispatch dispatch{state, io};
    dispatch.setCard(LinuxRadioDevice);
    const auto session = makeRadioDeviceSession(dispatch, &system);
    EXPECT_FALSE(session->deviceInfo()) << "none in use";
    ASSERT_TRUE(session->use("/dev/radio0")) << session->error();
    const auto info = session->deviceInfo();
    ASSERT_TRUE(info);
    ASSERT_EQ(info->bands.size(), 2u);
    EXPECT_EQ(info->bands[1].lowHz, 64000000u);
    EXPECT_TRUE(info->bands[1].fm);
    EXPECT_EQ(deviceBandsText(*info), "0.52 to 1.71 MHz not FM, 64 to 108 MHz FM");
    n.unplugged = true;
    dispatch.Tune(98000000);
    EXPECT_FALSE(session->deviceInfo()) << "unplugged";
}

// A band list that fails partway keeps the bands before it; failing from the first, the tuner's
// range stands in. Either way the device opens and the dial has a band.
TEST(RadioDevice, ABandListThatFailsLeavesTheBandsBeforeItOrTheTunersRange) {
    struct Case {
        size_t failAt;
        int error;
        std::string bands;
        std::string europe;  // the FM band listed cuts it; without it, the tuner's range
    } cases[] = {
        {SIZE_MAX, 0, "0.52 to 1.71 MHz not FM, 76 to 95 MHz FM", "87.5 to 95"},
        {1, EIO, "0.52 to 1.71 MHz not FM", "87.5 to 108"},
        {0, ENOTTY, "0.52 to 108 MHz", "87.5 to 108"},
        {0, EIO, "0.52 to 108 MHz", "87.5 to 108"},
    };
    for (const Case& c : cases) {
        FakeRadioSystem system;
        FakeNode& n = system.node();
        giveMediumWaveAndFm(n, 1216000, 1520000);  // FM 76 to 95 MHz
        n.bandsFailAt = c.failAt;
        n.bandsError = c.error;
        RadioDevice device{system};
        ASSERT_TRUE(device.open("/dev/radio0")) << c.failAt << ": " << device.error();
        EXPECT_EQ(deviceBandsText(device.info()), c.bands) << c.failAt;
        const BandChoice europe = bandForDevice(Region::Europe, device.info());
        ASSERT_TRUE(europe.band) << c.failAt << ": " << europe.error;
        EXPECT_EQ(megahertzText(europe.band->lowHz) + " to " + megahertzText(europe.band->highHz),
                  c.europe)
            << c.failAt;
    }
}

TEST(Rds, DecodesServiceNameTextIdentificationAndType) {
    FakeRadioSystem system;
    FakeNode& n = system.node();
    pushRdsStation(n, 0x8088, "KELVARI ", 10, "Evening jazz until midnight");
    RdsReader reader("/dev/radio0", system);
    ASSERT_TRUE(reader.readFor(5000));
    ASSERT_TRUE(reader.info().complete());
    EXPECT_EQ(reader.info().pi, 0x8088);
    EXPECT_EQ(reader.info().ps, "KELVARI ");
    EXPECT_EQ(reader.info().pty, 10);
    EXPECT_EQ(reader.info().rt, "Evening jazz until midnight");

    reader.reset();
    EXPECT_FALSE(reader.info().pi);
    n.rds.clear();  // the old station's blocks went with it
    pushRdsStation(n, 0x1234, "NEWS 24 ", 1,
                   "0123456789012345678901234567890123456789012345678901234567890123");
    ASSERT_TRUE(reader.readFor(5000));
    EXPECT_EQ(reader.info().rt->size(), 64u) << "a full text has no end mark";
    EXPECT_EQ(reader.info().ps, "NEWS 24 ");
}

// Blocks the receiver flags as uncorrected carry garbage: none of it reaches the name or text,
// whichever block of the group it is in, even where the garbage would make a whole text.
TEST(Rds, BlocksWithErrorsNeverReachTheNameOrTheText) {
    for (const int bad : {0, 1, 2, 3}) {
        SCOPED_TRACE(bad);
        FakeRadioSystem system;
        FakeNode& n = system.node();
        pushRdsStation(n, 0x8088, "KELVARI ", 10, "Evening jazz until midnight");
        const std::string name = "GARBAGE!", text = "Garbled\r  ";
        for (int times = 0; times < 3; ++times) {
            for (int seg = 0; seg < 4; ++seg)
                pushRdsGroup(n, 0x8088, uint16_t((10 << 5) | seg), 0xE0CD,
                             uint16_t((uint8_t(name[seg * 2]) << 8) | uint8_t(name[seg * 2 + 1])),
                             bad);
            for (int seg = 0; seg < 3; ++seg) {
                const char* p = text.data() + seg * 4;
                pushRdsGroup(n, 0x8088, uint16_t((2 << 12) | (10 << 5) | seg),
                             uint16_t((uint8_t(p[0]) << 8) | uint8_t(p[1])),
                             uint16_t((uint8_t(p[2]) << 8) | uint8_t(p[3])), bad);
            }
        }
        RdsReader reader("/dev/radio0", system);
        ASSERT_TRUE(reader.readUntil(5000, [&](const RdsInfo&) { return n.rds.empty(); }));
        EXPECT_EQ(reader.info().ps, "KELVARI ");
        EXPECT_EQ(reader.info().stablePs, "KELVARI ");
        EXPECT_EQ(reader.info().rt, "Evening jazz until midnight");
    }
}

// The station's clock, whatever local offset it sends with it, is the instant it names.
TEST(Rds, TheClockIsTheInstantTheStationSends) {
    for (const int halfHours : {0, 2, -10}) {
        SCOPED_TRACE(halfHours);
        FakeRadioSystem system;
        FakeNode& n = system.node();
        pushRdsStation(n, 0x8088, "KELVARI ", 10, "text", 1);
        pushRdsClock(n, 0x8088, 1798153500, halfHours);  // 2026-12-24 23:05 UTC
        pushRdsClock(n, 0x8088, 1798153500, halfHours);
        RdsReader reader("/dev/radio0", system);
        ASSERT_TRUE(reader.readFor(1000));
        EXPECT_EQ(reader.info().clock, 1798153500);
    }
    // A station whose clock is not set sends zeros: no clock, not 1858.
    FakeRadioSystem system;
    pushRdsStation(system.node(), 0x8088, "KELVARI ", 10, "text", 1);
    pushRdsGroup(system.node(), 0x8088, 4 << 12, 0, 0);
    RdsReader reader("/dev/radio0", system);
    ASSERT_TRUE(reader.readFor(1000));
    EXPECT_FALSE(reader.info().clock);
}

TEST(Rds, GivesWhatArrivedWhenTimeRunsOut) {
    FakeRadioSystem system;
    FakeNode& n = system.node();
    // PS only, twice over: no text.
    for (int t = 0; t < 2; ++t)
        for (int seg = 0; seg < 4; ++seg)
            pushRdsGroup(n, 0x8088, uint16_t((3 << 5) | seg), 0xE0CD,
                         uint16_t(("ROCK FM!"[seg * 2] << 8) | "ROCK FM!"[seg * 2 + 1]));
    RdsReader reader("/dev/radio0", system);
    const int64_t start = system.clockMs;
    ASSERT_TRUE(reader.readFor(2000));
    EXPECT_GE(system.clockMs - start, 2000);
    EXPECT_EQ(reader.info().ps, "ROCK FM!");
    EXPECT_EQ(reader.info().pty, 3);
    EXPECT_FALSE(reader.info().rt);

    RdsReader silent("/dev/radio0", system);
    system.node().rds.clear();
    system.node().rdsOwner = -1;
    ASSERT_TRUE(silent.readFor(500));
    EXPECT_FALSE(silent.info().pi);
}

TEST(Rds, AnotherReaderOfTheStreamMeansNone) {
    FakeRadioSystem system;
    FakeNode& n = system.node();
    pushRdsStation(n, 0x8088, "KELVARI ", 10, "text");
    RdsReader first("/dev/radio0", system);
    ASSERT_TRUE(first.readFor(1));
    RdsReader second("/dev/radio0", system);
    EXPECT_FALSE(second.readFor(1000));
    EXPECT_EQ(second.error(), "/dev/radio0: Device or resource busy (another program is using it)");
    EXPECT_FALSE(second.info().pi);

    first.reset();
    n.unplugged = true;
    EXPECT_FALSE(first.readFor(1000));
    EXPECT_NE(first.error().find("unplugged"), std::string::npos);
}

}  // namespace
}  // namespace kelvari

namespace kelvari {
namespace {

// Waits (for real: the monitor has a thread) until the monitor's view passes the check.
template <class Check>
bool eventually(const RdsMonitor& monitor, Check check) {
    for (int i = 0; i < 300; ++i) {
        if (check(monitor.current())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(RdsMonitor, KeepsWhatArrivedUntilTheStationChanges) {
    FakeRadioSystem system;
    // Twice over, 64 blocks: one read takes them all, and after the change nothing is left.
    pushRdsStation(system.node(), 0x8088, "KELVARI ", 10, "Evening jazz", 2);
    RdsMonitor monitor(system);
    EXPECT_FALSE(monitor.current().ps);
    monitor.watch("/dev/radio0");
    ASSERT_TRUE(eventually(monitor, [](const RdsInfo& i) { return i.complete(); }));
    EXPECT_EQ(monitor.current().ps, "KELVARI ");
    EXPECT_EQ(monitor.current().rt, "Evening jazz");
    const uint32_t generation = monitor.generation();
    monitor.stationChanged();
    EXPECT_TRUE(eventually(monitor, [](const RdsInfo& i) { return !i.pi; }));
    EXPECT_GT(monitor.generation(), generation);
    monitor.watch("");
    EXPECT_TRUE(eventually(monitor, [](const RdsInfo& i) { return !i.pi; }));
}

// The players hear of a new radio text even when the station's code, name and type stay.
TEST(RdsMonitor, ANewRadioTextAloneIsAChange) {
    FakeRadioSystem system;
    pushRdsStation(system.node(), 0x8088, "KELVARI ", 10, "Evening jazz", 2);
    RdsMonitor monitor(system);
    monitor.watch("/dev/radio0");
    ASSERT_TRUE(eventually(monitor, [](const RdsInfo& i) { return i.rt == "Evening jazz"; }));
    const uint32_t generation = monitor.generation();
    pushRdsStation(system.node(), 0x8088, "KELVARI ", 10, "Late show on", 2);
    ASSERT_TRUE(eventually(monitor, [](const RdsInfo& i) { return i.rt == "Late show on"; }))
        << monitor.current().rt.value_or("(none)");
    EXPECT_GT(monitor.generation(), generation);
    EXPECT_EQ(monitor.current().ps, "KELVARI ");
}

TEST(RdsMonitor, HasNoneWhileAnotherProgramReadsTheStream) {
    FakeRadioSystem system;
    FakeNode& n = system.node();
    pushRdsStation(n, 0x8088, "KELVARI ", 10, "Evening jazz");
    n.rdsOwner = 99;
    RdsMonitor monitor(system);
    monitor.watch("/dev/radio0");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(monitor.current().pi);
    EXPECT_EQ(monitor.generation(), 0u);
}

// The RDS stream belongs to the device's owner: the program reads none while another holds
// the device, and starts once it has taken it over.
TEST(RdsMonitor, TheProgramReadsOnlyTheRdsOfADeviceItOwns) {
    FakeRadioSystem system;
    FakeNode& n = system.node();
    pushRdsStation(n, 0x8088, "KELVARI ", 10, "Evening jazz", 2);
    CardClaim other = claimCard(system.asClaimed(CardName::device("/dev/radio0")));
    RecordingBus bus;
    PortAccess io{&bus};
    RadioState state;
    CardDispatch dispatch{state, io};
    dispatch.setCard(LinuxRadioDevice);
    const auto session = makeRadioDeviceSession(dispatch, &system);
    EXPECT_FALSE(session->use("/dev/radio0"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(system.openCount, 0) << "neither the device nor its RDS stream opened";
    EXPECT_EQ(session->serviceName(), "");

    other.release();
    system.clockMs += RadioDevice::kReopenEveryMs;
    dispatch.StereoPresent();  // the tray's read takes it over
    EXPECT_EQ(session->error(), "");
    for (int i = 0; i < 300 && session->radioText().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(session->serviceName(), "KELVARI ");
    EXPECT_EQ(session->radioText(), "Evening jazz");
}

// The first device chosen in a run: its RDS is read from the start, not only after a reopen.
TEST(RdsMonitor, TheFirstDeviceChosenShowsItsServiceName) {
    FakeRadioSystem system;
    pushRdsStation(system.node(), 0x8088, "KELVARI ", 10, "Evening jazz", 2);
    RecordingBus bus;
    PortAccess io{&bus};
    RadioState state;
    CardDispatch dispatch{state, io};
    dispatch.setCard(LinuxRadioDevice);
    const auto session = makeRadioDeviceSession(dispatch, &system);
    ASSERT_TRUE(session->use("/dev/radio0")) << session->error();
    for (int i = 0; i < 300 && session->radioText().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(session->serviceName(), "KELVARI ");
    EXPECT_EQ(session->radioText(), "Evening jazz");
}

// The programme type's name by RDS's table, or by RBDS's in North America: the region chosen
// for the device decides, and a change of it reads the station afresh by the other table.
TEST(RdsMonitor, TheProgrammeTypeIsNamedByTheRegionsTable) {
    const struct {
        int pty;
        const char* rds;
        const char* rbds;
    } cases[] = {{0, "", ""},
                 {1, "News", "News"},
                 {5, "Education", "Rock"},
                 {10, "Pop Music", "Country"},
                 {31, "Alarm!", "Emergency"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pty);
        for (const bool rbds : {false, true}) {
            FakeRadioSystem system;
            pushRdsStation(system.node(), 0x8088, "KELVARI ", c.pty, "text");
            RdsReader reader("/dev/radio0", system);
            reader.setRbds(rbds);
            ASSERT_TRUE(reader.readFor(5000));
            EXPECT_EQ(reader.info().ptyName, rbds ? c.rbds : c.rds);
        }
    }

    FakeRadioSystem system;
    pushRdsStation(system.node(), 0x8088, "KELVARI ", 10, "Evening jazz", 2);
    RecordingBus bus;
    PortAccess io{&bus};
    RadioState state;
    CardDispatch dispatch{state, io};
    dispatch.setCard(LinuxRadioDevice);
    const auto session = makeRadioDeviceSession(dispatch, &system);
    session->setRegion(Region::Americas);  // before the device is used, as at start-up
    ASSERT_TRUE(session->use("/dev/radio0")) << session->error();
    const auto typeIs = [&](const std::string& name) {
        for (int i = 0; i < 300 && session->stationRds().programmeType != name; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return session->stationRds().programmeType == name;
    };
    EXPECT_TRUE(typeIs("Country")) << session->stationRds().programmeType;
    session->setRegion(Region::Europe);
    pushRdsStation(system.node(), 0x8088, "KELVARI ", 10, "Evening jazz", 2);
    EXPECT_TRUE(typeIs("Pop Music")) << session->stationRds().programmeType;
}

// A new station shows none of the old one's RDS, not even until the reading thread wakes.
TEST(RdsMonitor, AStationChangeClearsAtOnce) {
    FakeRadioSystem system;
    pushRdsStation(system.node(), 0x8088, "KELVARI ", 10, "Evening jazz", 2);
    RdsMonitor monitor(system);
    monitor.watch("/dev/radio0");
    ASSERT_TRUE(eventually(monitor, [](const RdsInfo& i) { return i.complete(); }));
    const uint32_t generation = monitor.generation();
    monitor.stationChanged();
    EXPECT_EQ(monitor.current(), RdsInfo{});
    EXPECT_GT(monitor.generation(), generation);
}

TEST(RdsMonitor, StopsAtOnceWhenDestroyed) {
    FakeRadioSystem system;
    system.node();
    const auto start = std::chrono::steady_clock::now();
    {
        RdsMonitor monitor(system);
        monitor.watch("/dev/radio0");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000))
        << "the end does not wait out a read interval or a retry";
}

}  // namespace
}  // namespace kelvari
