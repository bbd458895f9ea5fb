// Finding stations on a radio device for each way drivers report the signal and seek: the
// tuner's seek where it moves, the program's scan where it does not, and the faults between.
#include <gtest/gtest.h>

#include "core/scan/station_finder.h"
#include "platform/ports/recording_bus.h"
#include "support/fake_radio_device.h"

namespace kelvari {
namespace {

// The default tuner offers both ways of seeking; a test passes one flag alone to check that way by
// itself.
constexpr uint32_t kSeekCaps = V4L2_TUNER_CAP_HWSEEK_BOUNDED | V4L2_TUNER_CAP_HWSEEK_WRAP;

// Wires a fake radio system, the device on it and the card dispatch together, so that a finder
// runs its real path down to the driver calls.
struct FinderBench {
    explicit FinderBench(FakeNode::Shape shape, std::vector<FakeNode::Station> stations,
                         bool seeks = false, uint32_t seekCaps = kSeekCaps) {
        // The node gets its signal shape, stations and capabilities before open(), so the device
        // meets them from its first query on. Without the seek capability the finder has to scan.
        FakeNode& n = system.node();
        n.shape = shape;
        n.stations = std::move(stations);
        if (seeks) {
            n.caps |= V4L2_CAP_HW_FREQ_SEEK;
            n.tunerCapability |= seekCaps;
        }
        dispatch.setCard(LinuxRadioDevice);
        dispatch.setRadioDevice(&device);
        EXPECT_TRUE(device.open("/dev/radio0"));
    }
    // Returns a new finder each time, while the device and the dispatch stay with the bench, so
    // one test can run several passes in a row. The pause between steps does nothing unless a test
    // brings its own.
    StationFinder finder(StationFinder::Hooks hooks = {}) {
        if (!hooks.sleep) hooks.sleep = [](int) {};
        return StationFinder(dispatch, regionBand(Region::Europe), std::move(hooks));
    }
    // Keeps the order of the report, so comparing with a list checks the order of the stations and
    // any duplicates as well.
    std::vector<uint32_t> found(const FindReport& r) {
        std::vector<uint32_t> hz;
        for (const FoundStation& s : r.stations) hz.push_back(s.hz);
        return hz;
    }
    FakeNode& node() { return system.node(); }

    // Members are built in this order and later ones refer to earlier ones: device to system, io
    // to bus, dispatch to state and io. Changing the order would hand out references to objects
    // not yet built.
    FakeRadioSystem system;
    RadioDevice device{system};
    RecordingBus bus;
    PortAccess io{&bus};
    RadioState state;
    CardDispatch dispatch{state, io};
};

// The flag marks a stereo station. The last station lies on the upper band edge, so a pass that
// ends one step early would miss it.
const std::vector<FakeNode::Station> kStations = {
    {88000000, true}, {91600000, false}, {101700000, true}, {108000000, false}};
const std::vector<uint32_t> kStationHz = {88000000, 91600000, 101700000, 108000000};

TEST(StationFinder, FindsEveryStationOfEachDriverShapeByTheScan) {
    struct Case {
        const char* driver;
        FakeNode::Shape shape;
        std::vector<uint32_t> found;
        SignalShape learnt;
    } cases[] = {
        {"two-valued", FakeNode::Shape::TwoValued, kStationHz, SignalShape::TwoValued},
        // Under half scale on the station, which the old rule passed by.
        {"scaled RSSI", FakeNode::Shape::ScaledRssi, kStationHz, SignalShape::Scaled},
        // Its mono stations read as silence: only the stereo ones can be found.
        {"stereo only",
         FakeNode::Shape::StereoOnly,
         {88000000, 101700000},
         SignalShape::StereoOnly},
        // On the grid an AFC reads 0; 20 kHz beside it the AFC shows, and still passes.
        {"AFC", FakeNode::Shape::Afc, kStationHz, SignalShape::Afc},
    };
    // Moves the stations to 87.98, 91.58 and 101.68 MHz but leaves the last on 108.0, so the AFC
    // case covers stations beside the grid and on it. The expected list stays the same, because
    // the scan reports the grid step it stood on.
    std::vector<FakeNode::Station> beside = kStations;
    for (FakeNode::Station& s : beside) s.hz -= 20000;
    beside.back().hz = 108000000;
    for (const Case& c : cases) {
        FinderBench b(c.shape, c.shape == FakeNode::Shape::Afc ? beside : kStations);
        // Tuned away from any station first, so the check at the end shows that the pass restores
        // the frequency it found.
        b.device.tune(95000000);
        const FindReport r = b.finder().findAll();
        EXPECT_EQ(r.error, "") << c.driver;
        EXPECT_EQ(b.found(r), c.found) << c.driver;
        EXPECT_EQ(r.method(), "scan (the tuner cannot seek)") << c.driver;
        // The finder is gone by now; what it learnt about the signal is kept with the dispatch and
        // is there for the next pass.
        EXPECT_EQ(b.dispatch.onRadioDevice([](RadioDevice&, StationTest& t) { return t.shape(); }),
                  c.learnt)
            << c.driver;
        EXPECT_EQ(b.node().frequencyHz(), 95000000u) << c.driver << ": back where it was";
    }
}

TEST(StationFinder, AStationSpreadOverNeighbouringStepsIsFoundOnceAtItsStrongest) {
    // 50 kHz off the grid a scaled signal is still above the threshold on two steps.
    FinderBench b(FakeNode::Shape::Afc, {{98020000, true}});
    b.dispatch.setStationSensitivity(20);
    // The station is 20 kHz from the 98.0 step and 80 kHz from 98.1, so a single entry at 98.0 is
    // expected.
    const FindReport r = b.finder().findAll();
    EXPECT_EQ(b.found(r), std::vector<uint32_t>{98000000});
}

// Falling back to the scan is no error: error stays empty, the stations are the same, and method()
// alone tells which way was taken and why.
TEST(StationFinder, SeeksByTheTunerWhereItMovesElseScansAndSaysWhy) {
    struct Case {
        const char* what;
        FakeNode::Seek seek;
        // Read by the fake node for a failing seek; its system message appears in the method text.
        int error;
        std::string method;
    } cases[] = {
        {"a seek that moves", FakeNode::Seek::Moves, 0, "hardware seek"},
        {"a seek that stays (vivid)", FakeNode::Seek::Stays, 0,
         "scan (the tuner's seek returned without moving)"},
        {"a seek refused", FakeNode::Seek::Fails, EINVAL,
         "scan (the tuner's seek failed: Invalid argument)"},
        {"a seek busy", FakeNode::Seek::Fails, EAGAIN,
         "scan (the tuner's seek failed: Resource temporarily unavailable)"},
        {"a seek that hangs", FakeNode::Seek::Hangs, 0,
         "scan (the tuner's seek did not end within 8 s)"},
    };
    for (const Case& c : cases) {
        FinderBench b(FakeNode::Shape::Afc, kStations, true);
        b.node().seek = c.seek;
        b.node().seekError = c.error;
        b.device.tune(91600000);
        FindReport up = b.finder().seek(true);
        EXPECT_EQ(up.error, "") << c.what;
        EXPECT_EQ(b.found(up), std::vector<uint32_t>{101700000}) << c.what;
        EXPECT_EQ(up.method(), c.method) << c.what;
        EXPECT_EQ(b.node().frequencyHz(), 101700000u) << c.what << ": stays on the station";
        // Starts where the upward seek stopped, on 101.7 MHz, and must come back to 91.6, passing
        // the station it stands on.
        FindReport down = b.finder().seek(false);
        EXPECT_EQ(b.found(down), std::vector<uint32_t>{91600000}) << c.what;
        // Every station of the band, the same way.
        b.device.tune(95000000);
        const FindReport all = b.finder().findAll();
        EXPECT_EQ(b.found(all), kStationHz) << c.what;
        EXPECT_EQ(all.method(), c.method) << c.what;
    }
}

TEST(StationFinder, ASeekFailingPartwayLeavesTheRestOfTheBandToTheScanAndSaysSo) {
    struct Case {
        const char* what;
        FakeNode::Seek seek;
        int error;
        std::string method;
    } cases[] = {
        {"busy", FakeNode::Seek::Fails, EAGAIN,
         "hardware seek to 91.58 MHz, then scan (the tuner's seek failed: Resource temporarily "
         "unavailable)"},
        {"refused", FakeNode::Seek::Fails, EINVAL,
         "hardware seek to 91.58 MHz, then scan (the tuner's seek failed: Invalid argument)"},
        {"hangs", FakeNode::Seek::Hangs, 0,
         "hardware seek to 91.58 MHz, then scan (the tuner's seek did not end within 8 s)"},
        {"stays", FakeNode::Seek::Stays, 0,
         "hardware seek to 91.58 MHz, then scan (the tuner's seek returned without moving)"},
    };
    // 20 kHz below the grid: the station the seek stopped on still passes on the grid step
    // the scan starts from, and must not be listed twice.
    std::vector<FakeNode::Station> beside = kStations;
    // Here the last one moves too, to 107.98 MHz, and the scan still lists it as 108.0.
    for (FakeNode::Station& s : beside) s.hz -= 20000;
    for (const Case& c : cases) {
        FinderBench b(FakeNode::Shape::Afc, beside, true);
        b.node().seek = c.seek;
        b.node().seekError = c.error;
        // The first seek shows the tuner moves, then 87.98 and 91.58, then the fault.
        b.node().movesBeforeSeek = 3;
        b.device.tune(95000000);
        const FindReport r = b.finder().findAll();
        EXPECT_EQ(r.error, "") << c.what;
        // The frequencies show which way found them: the seek reports the tuner's own 87.98 and
        // 91.58, the scan reports the grid steps 101.7 and 108.0. A 91.6 in the list would be the
        // 91.58 station counted twice.
        EXPECT_EQ(b.found(r), (std::vector<uint32_t>{87980000, 91580000, 101700000, 108000000}))
            << c.what << ": every station, the ones above the fault by the scan";
        EXPECT_EQ(r.method(), c.method) << c.what;
        EXPECT_EQ(b.node().frequencyHz(), 95000000u) << c.what;
    }
}

// From 101.7 MHz upwards no station is left, so the answer, 91.6, lies beyond the band edge. A
// wrapping tuner gets there in its own seek, a bounded one by a new seek from the other edge, and
// neither may fall back to the scan.
TEST(StationFinder, SeeksRoundTheBandWrappingOrFromTheOtherEdge) {
    for (const uint32_t caps :
         {uint32_t(V4L2_TUNER_CAP_HWSEEK_WRAP), uint32_t(V4L2_TUNER_CAP_HWSEEK_BOUNDED)}) {
        FinderBench b(FakeNode::Shape::Afc, {{91600000, true}, {101700000, true}}, true, caps);
        b.device.tune(101700000);
        const FindReport r = b.finder().seek(true);
        EXPECT_EQ(b.found(r), std::vector<uint32_t>{91600000}) << caps;
        EXPECT_TRUE(r.hardwareSeek) << caps;
        // Only what the tuner can: a wrap to the one that wraps, never to the bounded one.
        EXPECT_EQ(b.node().seeks.front().wrap_around, caps == V4L2_TUNER_CAP_HWSEEK_WRAP ? 1u : 0u);
    }
    // An empty band is a valid answer of the seek and gives an empty list, not a reason to scan.
    FinderBench none(FakeNode::Shape::Afc, {}, true);
    const FindReport r = none.finder().seek(true);
    EXPECT_TRUE(r.stations.empty());
    EXPECT_EQ(r.method(), "hardware seek") << "ENODATA: the tuner looked and found none";
}

TEST(StationFinder, AScanStartedBetweenGridStepsGoesToTheGridFirst) {
    // 50 kHz off: keeping the offset would pass every station and go round the band.
    FinderBench b(FakeNode::Shape::Afc, kStations);
    // The scan goes on from 99.0 MHz. With the offset kept it would test 101.65 and 101.75, both
    // 50 kHz beside the station.
    b.device.tune(98950000);
    EXPECT_EQ(b.found(b.finder().seek(true)), std::vector<uint32_t>{101700000});
    b.device.tune(91650000);
    EXPECT_EQ(b.found(b.finder().seek(false)), std::vector<uint32_t>{91600000})
        << "the grid's next step down is the station";
    // Tuned again although the last seek ended here, so this check does not depend on the one
    // before.
    b.device.tune(91600000);
    EXPECT_EQ(b.found(b.finder().seek(false)), std::vector<uint32_t>{88000000})
        << "on the grid, the start itself is passed";
}

TEST(StationFinder, NamesEachStationFromItsRdsAndEndsCleanlyOnAnUnplug) {
    FinderBench b(FakeNode::Shape::TwoValued, kStations);
    std::vector<uint32_t> asked;
    StationFinder::Hooks hooks;
    // The hook runs once for each station found, in band order, while the tuner still stands on
    // it, since RDS can be read from the tuned station alone.
    hooks.nameOf = [&](uint32_t hz) {
        asked.push_back(hz);
        EXPECT_EQ(b.node().frequencyHz(), hz) << "named while tuned there";
        return hz == 91600000 ? std::string(" JAZZ   ") : std::string();
    };
    const FindReport r = b.finder(hooks).findAll();
    EXPECT_EQ(asked, kStationHz);
    ASSERT_EQ(r.stations.size(), 4u);
    // Blanks on both sides of the name are removed, and a station without a name keeps an empty
    // one.
    EXPECT_EQ(r.stations[1].name, "JAZZ");
    EXPECT_EQ(r.stations[0].name, "");

    // Unplugged partway through the program's scan, or between the tuner's seeks.
    for (const bool seeks : {false, true}) {
        FinderBench gone(FakeNode::Shape::TwoValued, kStations, seeks);
        int calls = 0;
        // Set after the bench has opened the device, so the calls made while opening are not
        // counted. The counter moves only on the chosen request: the 60th tuning of a scan or the
        // 4th frequency query of a seeking pass pulls the device.
        gone.system.onIoctl = [&](unsigned long request) {
            if (request == (seeks ? VIDIOC_G_FREQUENCY : VIDIOC_S_FREQUENCY) &&
                ++calls == (seeks ? 4 : 60))
                gone.node().unplugged = true;
        };
        const FindReport cut = gone.finder().findAll();
        EXPECT_EQ(cut.error,
                  "/dev/radio0: No such device (the receiver was unplugged or its driver unloaded)")
            << seeks;
        // A seek was asked for exactly when the tuner offers one, which shows that the two rounds
        // failed on different paths.
        EXPECT_EQ(gone.node().seeks.empty(), !seeks);
    }
}

TEST(StationFinder, AUserStopEndsThePass) {
    FinderBench b(FakeNode::Shape::TwoValued, kStations);
    int asked = 0;
    StationFinder::Hooks hooks;
    // The finder gets a copy of the hooks, but the lambda counts through a reference. The first 10
    // questions let the pass go on and the 11th ends it.
    hooks.cancelled = [&] { return ++asked > 10; };
    const FindReport r = b.finder(hooks).findAll();
    EXPECT_TRUE(r.cancelled);
    // Stations found before the stop stay in the report. 88.0 MHz is five steps above the band's
    // start and was reached; 91.6 was not.
    EXPECT_EQ(b.found(r), std::vector<uint32_t>{88000000});
}

}  // namespace
}  // namespace kelvari
