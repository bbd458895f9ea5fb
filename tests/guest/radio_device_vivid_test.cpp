// The Linux radio device family against the kernel's vivid driver: its receiver /dev/radio0
// and its transmitter /dev/radio1. Run inside a QEMU guest by scripts/test-v4l2-guest; what
// the family did is checked through descriptors of our own, as the kernel sees the device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "core/dispatch.h"
#include "core/radio_device/radio_device_session.h"
#include "platform/ports/recording_bus.h"
#include "platform/radio_device/radio_device.h"
#include "platform/radio_device/rds.h"

namespace kelvari {
namespace {

constexpr const char* kReceiver = "/dev/radio0";
constexpr const char* kTransmitter = "/dev/radio1";

// A descriptor of our own, to see the device as the kernel has it.
class KernelView {
  public:
    explicit KernelView(const char* path) : fd_(::open(path, O_RDWR)) {
        EXPECT_GE(fd_, 0) << path << ": " << std::strerror(errno);
    }
    ~KernelView() { closeNow(); }
    void closeNow() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    uint32_t frequencyUnits() {
        v4l2_frequency f{};
        EXPECT_EQ(::ioctl(fd_, VIDIOC_G_FREQUENCY, &f), 0) << std::strerror(errno);
        return f.frequency;
    }
    void setFrequencyUnits(uint32_t units, uint32_t type) {
        v4l2_frequency f{};
        f.type = type;
        f.frequency = units;
        ASSERT_EQ(::ioctl(fd_, VIDIOC_S_FREQUENCY, &f), 0) << std::strerror(errno);
    }
    int32_t control(uint32_t id) {
        v4l2_control c{id, 0};
        EXPECT_EQ(::ioctl(fd_, VIDIOC_G_CTRL, &c), 0) << std::strerror(errno);
        return c.value;
    }
    // One of vivid's own controls, found by its name.
    void setControlNamed(const std::string& name, int32_t value) {
        v4l2_queryctrl q{};
        q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
        while (::ioctl(fd_, VIDIOC_QUERYCTRL, &q) == 0) {
            if (std::string(reinterpret_cast<char*>(q.name)) == name) {
                v4l2_control c{q.id, value};
                ASSERT_EQ(::ioctl(fd_, VIDIOC_S_CTRL, &c), 0)
                    << name << ": " << std::strerror(errno);
                return;
            }
            q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
        }
        FAIL() << "vivid has no control '" << name << "'";
    }
    // vivid's own Disconnect button: the device behaves as a pulled-out USB receiver until
    // the last descriptor closes.
    void pressDisconnect() { setControlNamed("Disconnect", 0); }
    int fd() const { return fd_; }
    void setRds(uint16_t pi, int pty, const std::string& ps, const std::string& rt) {
        v4l2_ext_control c[4]{};
        c[0].id = V4L2_CID_RDS_TX_PI;
        c[0].value = pi;
        c[1].id = V4L2_CID_RDS_TX_PTY;
        c[1].value = pty;
        std::string psText = ps, rtText = rt;
        c[2].id = V4L2_CID_RDS_TX_PS_NAME;
        c[2].size = uint32_t(psText.size() + 1);
        c[2].string = psText.data();
        c[3].id = V4L2_CID_RDS_TX_RADIO_TEXT;
        c[3].size = uint32_t(rtText.size() + 1);
        c[3].string = rtText.data();
        v4l2_ext_controls all{};
        all.which = V4L2_CTRL_WHICH_CUR_VAL;
        all.count = 4;
        all.controls = c;
        ASSERT_EQ(::ioctl(fd_, VIDIOC_S_EXT_CTRLS, &all), 0)
            << std::strerror(errno) << " at control " << all.error_idx;
    }

  private:
    int fd_;
};

struct Bench {
    Bench() {
        dispatch.setCard(LinuxRadioDevice);
        dispatch.setRadioDevice(&device);
        EXPECT_TRUE(device.open(kReceiver)) << device.error();
    }
    RadioDevice device;
    RecordingBus bus;
    PortAccess io{&bus};
    RadioState state;
    CardDispatch dispatch{state, io};
};

TEST(Vivid, TunesMutesAndSetsTheVolumeAsTheKernelSeesIt) {
    Bench b;
    EXPECT_EQ(b.device.info().card, "vivid");
    EXPECT_TRUE(b.device.info().rds);
    EXPECT_EQ(b.device.info().highHz, 108000000u);
    KernelView kernel(kReceiver);
    b.dispatch.Tune(98500000);
    EXPECT_EQ(kernel.frequencyUnits(), 1576000u) << "62.5 Hz units";
    b.dispatch.Tune(87512500);
    EXPECT_EQ(kernel.frequencyUnits(), 1400200u);
    EXPECT_EQ(b.device.frequency(), 87512500u);
    b.dispatch.SetVolume(10);
    EXPECT_EQ(kernel.control(V4L2_CID_AUDIO_VOLUME), 170) << "10 of 15 of 0 to 255";
    b.dispatch.SetVolume(0);
    EXPECT_EQ(kernel.control(V4L2_CID_AUDIO_VOLUME), 0);
    b.dispatch.Mute();
    EXPECT_EQ(kernel.control(V4L2_CID_AUDIO_MUTE), 1);
    b.dispatch.Unmute();
    EXPECT_EQ(kernel.control(V4L2_CID_AUDIO_MUTE), 0);
    b.state.StereoWanted = 0;
    b.dispatch.Tune(99000000);
    EXPECT_TRUE(b.device.error().empty()) << b.device.error();
}

TEST(Vivid, NoSignalAndStereoFollowTheReceiversOwnFigures) {
    Bench b;
    // vivid: 65535 on a station, 0 at 50 kHz off; stereo within 25 kHz.
    struct Case {
        uint32_t hz;
        int noSignal;
        int stereo;
    } cases[] = {
        {99000000, 0, 1}, {99020000, 0, 1}, {99030000, 1, 0}, {99050000, 1, 0}, {98950000, 1, 0},
    };
    for (const Case& c : cases) {
        b.dispatch.Tune(c.hz);
        EXPECT_EQ(b.dispatch.ProbeNoSignal(), c.noSignal) << c.hz;
        EXPECT_EQ(b.dispatch.StereoPresent(), c.stereo) << c.hz;
    }
}

TEST(Vivid, AnUnpluggedReceiverIsToldThenTunedBackWhenItReturns) {
    Bench b;
    b.dispatch.Tune(101000000);
    b.dispatch.SetVolume(5);
    {
        KernelView other(kReceiver);
        other.pressDisconnect();
        b.dispatch.Tune(102000000);
        EXPECT_NE(b.device.error().find("No such device (the receiver was unplugged"),
                  std::string::npos)
            << b.device.error();
        EXPECT_FALSE(b.device.isOpen());
        EXPECT_EQ(b.dispatch.ProbeNoSignal(), 1);
    }                   // the last descriptor closes: vivid comes back
    b.dispatch.Mute();  // a user's action opens it again
    EXPECT_TRUE(b.device.error().empty()) << b.device.error();
    KernelView kernel(kReceiver);
    EXPECT_EQ(kernel.frequencyUnits(), 1632000u) << "the frequency asked for while away";
    EXPECT_EQ(kernel.control(V4L2_CID_AUDIO_VOLUME), 85);
    EXPECT_EQ(kernel.control(V4L2_CID_AUDIO_MUTE), 1);
}

TEST(Vivid, ReadsTheRdsTheTransmitterSends) {
    const std::string text = "Kelvari test transmission: a radio text of sixty-four chars ok.";
    ASSERT_EQ(text.size() + 1, 64u);
    KernelView transmitter(kTransmitter);
    transmitter.setFrequencyUnits(1592000, V4L2_TUNER_RADIO);  // 99.5 MHz, off vivid's grid
    // vivid sends the control's two halves as alternate texts: the same one twice.
    transmitter.setRds(0x1234, 5, "KELVTEST", text + "\r" + text + "\r");
    Bench b;
    b.dispatch.Tune(99500000);
    EXPECT_EQ(b.dispatch.ProbeNoSignal(), 0) << "the transmitter is a station";

    RdsReader reader(kReceiver);
    ASSERT_TRUE(reader.readFor(15000)) << reader.error();
    EXPECT_EQ(reader.info().pi, 0x1234);
    EXPECT_EQ(reader.info().ps, "KELVTEST");
    EXPECT_EQ(reader.info().pty, 5);
    EXPECT_EQ(reader.info().rt, text);
    // vivid sends its clock (UTC, from the guest's) once a cycle: the instant it names.
    ASSERT_TRUE(reader.readUntil(15000, [](const RdsInfo& i) { return i.clock.has_value(); }));
    ASSERT_TRUE(reader.info().clock);
    EXPECT_LE(std::llabs(*reader.info().clock - int64_t(::time(nullptr))), 90);

    // Only one descriptor may read the stream: a second reader gets none.
    RdsReader second(kReceiver);
    EXPECT_FALSE(second.readFor(500));
    EXPECT_NE(second.error().find("busy"), std::string::npos) << second.error();
    EXPECT_FALSE(second.info().pi);
}

// RDS groups as the transmitter takes them in block I/O (3 bytes a block: LSB, MSB, its
// number), for a station of its own: what vivid's controls cannot send.
struct RdsGroups {
    uint16_t pi;
    int pty;
    std::vector<uint8_t> bytes;
    static uint16_t word(const std::string& s, size_t at) {
        return uint16_t((uint8_t(s[at]) << 8) | uint8_t(s[at + 1]));
    }
    void group(int type, int bLow, uint16_t c, uint16_t d) {
        const uint16_t words[4] = {pi, uint16_t((type << 12) | (pty << 5) | bLow), c, d};
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(uint8_t(words[i] & 0xFF));
            bytes.push_back(uint8_t(words[i] >> 8));
            bytes.push_back(uint8_t(i));
        }
    }
    void name(std::string ps) {
        ps.resize(8, ' ');
        for (int seg = 0; seg < 4; ++seg) group(0, seg, 0xE0CD, word(ps, size_t(seg) * 2));
    }
    void text(std::string rt) {
        if (rt.size() < 64) rt += '\r';
        while (rt.size() % 4) rt += ' ';
        for (size_t seg = 0; seg * 4 < rt.size(); ++seg)
            group(2, int(seg), word(rt, seg * 4), word(rt, seg * 4 + 2));
    }
    // The groups so far again from the first, until there are count in all.
    void repeatTo(size_t count) {
        const size_t groupBytes = 4 * 3, have = bytes.size() / groupBytes;
        for (size_t g = 0; have && g + have < count; ++g)
            bytes.insert(bytes.end(), bytes.begin() + std::ptrdiff_t((g % have) * groupBytes),
                         bytes.begin() + std::ptrdiff_t((g % have + 1) * groupBytes));
    }
    // RadioText+ announced on group 11A, then its two tags: content type, start, length - 1.
    void radioTextPlus(int type1, int start1, int length1, int type2, int start2, int length2) {
        group(3, 11 << 1, 0, 0x4BD7);
        group(11, 0x08 | (type1 >> 3),
              uint16_t(((type1 & 7) << 13) | (start1 << 7) | ((length1 - 1) << 1) | (type2 >> 5)),
              uint16_t(((type2 & 0x1F) << 11) | (start2 << 5) | (length2 - 1)));
    }
};

// The transmitter in block I/O sends groups of the test's own: a name that scrolls and a radio
// text tagged by RadioText+. The reader and the program's session see the song, and the name
// as it comes but never as a stable one. Run at least 5 s after vivid started (see
// scripts/v4l2-guest-checks).
TEST(Vivid, TheTransmittersOwnGroupsCarryRadioTextPlusAndAScrollingName) {
    KernelView transmitter(kTransmitter);
    transmitter.setFrequencyUnits(1620800, V4L2_TUNER_RADIO);  // 101.3 MHz
    transmitter.setControlNamed("RDS Tx I/O Mode", 0);         // block I/O
    const std::string text = "Now: Dave Brubeck - Take Five";
    RdsGroups cycle{0x5678, 24, {}};
    for (const char* part : {"NOW ON", "KELVARI", "JAZZ FM"}) cycle.name(part);
    cycle.text(text);
    cycle.radioTextPlus(1, 20, 9, 4, 5, 12);  // the title "Take Five", the artist "Dave Brubeck"
    // vivid's transmitter and receiver share one ring of 57 groups (5 s of RDS), each writing
    // and reading it by the clock: a reader ahead of a late writer reads the ring's last lap.
    // A cycle of exactly that length makes the last lap the same groups, never a block of one
    // group inside another.
    constexpr size_t kRingGroups = 57;
    cycle.repeatTo(kRingGroups);
    ASSERT_EQ(cycle.bytes.size(), kRingGroups * 4 * 3);
    std::atomic<bool> stop{false};
    std::atomic<size_t> sentBytes{0};
    std::thread sender([&] {
        // vivid takes blocks at the rate RDS sends them, as many as are due at each write.
        while (!stop) {
            for (size_t at = 0; at < cycle.bytes.size() && !stop;) {
                const ssize_t put =
                    ::write(transmitter.fd(), cycle.bytes.data() + at, cycle.bytes.size() - at);
                if (put <= 0) {
                    ADD_FAILURE() << "the transmitter took no blocks: " << std::strerror(errno);
                    return;
                }
                at += size_t(put);
                sentBytes += size_t(put);
            }
        }
    });
    struct Restore {
        std::atomic<bool>& stop;
        std::thread& sender;
        KernelView& transmitter;
        ~Restore() {
            stop = true;
            sender.join();
            // The later checks set the transmitter's RDS through its controls again.
            transmitter.setControlNamed("RDS Tx I/O Mode", 1);
        }
    } restore{stop, sender, transmitter};
    // Until the ring holds only the test's groups, the receiver would read the earlier
    // station's among them.
    for (int i = 0; i < 200 && sentBytes < cycle.bytes.size() + 4 * 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(sentBytes.load(), cycle.bytes.size()) << "the transmitter took less than a lap";
    Bench b;
    b.dispatch.Tune(101300000);
    {
        RdsReader reader(kReceiver);
        ASSERT_TRUE(reader.readUntil(30000, [](const RdsInfo& i) {
            return i.artist && i.title && i.psScrolls;
        })) << reader.error();
        EXPECT_EQ(reader.info().pi, 0x5678);
        EXPECT_EQ(reader.info().rt, text);
        EXPECT_EQ(reader.info().artist, "Dave Brubeck");
        EXPECT_EQ(reader.info().title, "Take Five");
        EXPECT_TRUE(reader.info().psScrolls);
        EXPECT_FALSE(reader.info().stablePs) << "a scrolling name is never kept";
        EXPECT_EQ(reader.info().ptyName, "Jazz Music");
    }
    // The program's session: what goes to the players and the recording's tags.
    b.dispatch.setRadioDevice(nullptr);
    b.device.close();
    auto session = makeRadioDeviceSession(b.dispatch);
    ASSERT_TRUE(session->use(kReceiver)) << session->error();
    const std::pair<std::string, std::string> song{"Dave Brubeck", "Take Five"};
    for (int i = 0; i < 300 && session->song() != song; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(session->song(), song);
    EXPECT_EQ(session->stationRds().radioText, text);
    EXPECT_EQ(session->stableServiceName(), "");
}

TEST(Vivid, TheProgramsSessionShowsTheServiceNameOfTheStationTuned) {
    KernelView transmitter(kTransmitter);
    transmitter.setFrequencyUnits(1600000, V4L2_TUNER_RADIO);  // 100.0 MHz
    const std::string text(63, 'x');
    transmitter.setRds(0x2345, 3, "SESSION ", text + "\r" + text + "\r");
    RecordingBus bus;
    PortAccess io{&bus};
    RadioState state;
    CardDispatch dispatch{state, io};
    dispatch.setCard(LinuxRadioDevice);
    auto session = makeRadioDeviceSession(dispatch);
    ASSERT_TRUE(session->use(kReceiver)) << session->error();
    dispatch.Tune(100000000);
    for (int i = 0; i < 150 && session->serviceName().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(trimmedServiceName(session->serviceName()), "SESSION");
    EXPECT_GT(session->rdsGeneration(), 0u);
    // Another station: the name goes.
    session->stationChanged();
    dispatch.Tune(100500000);  // nothing sent there
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(session->serviceName(), "");
}

}  // namespace
}  // namespace kelvari
