// kelvarictl with --device against a fake radio node: the output lines, the usage rules and
// the device's errors.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/scan/scan.h"
#include "support/fake_radio_device.h"
#include "support/kelvarictl_example.h"
#include "support/tool_scan_timing.h"
#include "tools/card_tool.h"

namespace kelvari {
namespace {

// Runs the tool against one fake radio system that outlives the runs: node state such as the
// frequency or the queued RDS carries over from one call to the next, while each call gets fresh
// output streams. The constructor calls node() so that /dev/radio0 exists before the first run.
struct DeviceTool {
    FakeRadioSystem system;
    SampleCountingTiming timing;
    DeviceTool() { system.node(); }

    // Makes the object callable like a command line and returns the exit status with the text of
    // both streams. The hooks point at timing and system, so they are built anew for each call and
    // end with it.
    ToolRun operator()(const std::vector<std::string>& args) {
        CardToolHooks hooks = timing.hooks();
        hooks.radioSystem = &system;
        // The waits requested through this hook return at once, so they cost a test no real time.
        hooks.finderSleep = [](int) {};
        std::ostringstream out, err;
        const int status = runCardTool(args, out, err, hooks);
        return {status, out.str(), err.str()};
    }
};

// The commands run in the order given, within one run: the first status follows mute and reports
// muted 1, the second follows unmute and reports muted 0. The tune, volume and mute commands print
// nothing themselves, so four lines are all the output there is.
TEST(KelvarictlDevice, TunesMutesAndSetsTheVolumeThenTellsTheStatus) {
    DeviceTool tool;
    FakeNode& n = tool.system.node();
    n.signal = 40000;
    const ToolRun r = tool({"--device", "/dev/radio0", "tune", "98000000", "volume", "15", "mute",
                            "status", "unmute", "status", "probe", "stereo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.lines(),
              (std::vector<std::string>{"frequency 98000000 signal 40000 stereo 1 muted 1",
                                        "frequency 98000000 signal 40000 stereo 1 muted 0",
                                        "probe 0", "stereo 1"}));
    // The node counts in units of 62.5 Hz: 98000000 / 62.5 = 1568000.
    EXPECT_EQ(n.frequency, 1568000u);
    // The command line's 15 reaches the node as 255, so the tool converts between its own scale
    // and the device's.
    EXPECT_EQ(n.volume, 255);
    // Whatever the run opened must be closed again by the time it returns.
    EXPECT_EQ(tool.system.openDescriptors(), 0u);
}

// A node that is no receiver is left out of the list and named on the error output instead, and
// the run still exits 0.
TEST(KelvarictlDevice, ListsTheDevicesWithoutDeviceGiven) {
    DeviceTool tool;
    tool.system.node("/dev/radio1").caps = V4L2_CAP_MODULATOR | V4L2_CAP_RDS_OUTPUT;
    FakeNode& usb = tool.system.node("/dev/radio2");
    usb.card = "USB FM";
    usb.tunerName = "FM";
    usb.tunerCapability = V4L2_TUNER_CAP_STEREO;  // 62.5 kHz units, no RDS
    usb.rangeLow = 1216;                          // 76 MHz
    // 1728 * 62.5 kHz = 108 MHz. The list prints both ends in Hz whichever unit a tuner counts in,
    // so this node and /dev/radio0 end at the same figure.
    usb.rangeHigh = 1728;
    const ToolRun r = tool({"list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines(), (std::vector<std::string>{
                             "/dev/radio0 card=\"Fake Radio\" tuner=\"FM Receiver\" "
                             "range=87500000-108000000 rds=1",
                             "/dev/radio2 card=\"USB FM\" tuner=\"FM\" range=76000000-108000000 "
                             "rds=0"}));
    EXPECT_EQ(r.err, "kelvarictl: /dev/radio1 is a radio transmitter, not a receiver\n");
}

// The runs share one node, and a run may leave groups in the queue once it has what it needs. The
// queue is therefore cleared before each new setup, or a later run would read the rest of an
// earlier station.
TEST(KelvarictlDevice, PrintsTheRdsThatArrived) {
    DeviceTool tool;
    pushRdsStation(tool.system.node(), 0x8088, "KELVARI ", 10, "Evening jazz");
    ToolRun r = tool({"--device", "/dev/radio0", "rds", "5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.lines(),
              (std::vector<std::string>{"pi 0x8088", "ps \"KELVARI \"", "pty 10 \"Pop Music\"",
                                        "tp 0 ta 0", "rt \"Evening jazz\""}));
    // North America's table names the same number otherwise.
    tool.system.node().rds.clear();
    pushRdsStation(tool.system.node(), 0x8088, "KELVARI ", 10, "Evening jazz");
    r = tool({"--device", "/dev/radio0", "--region", "americas", "rds", "5"});
    EXPECT_EQ(r.lines().at(2), "pty 10 \"Country\"");

    // What a station sends stays one quoted field, whatever it holds.
    tool.system.node().rds.clear();
    // This name fills the eight characters of a PS name exactly: D, J, space, quote, Q, quote,
    // backslash, space. In the output each inner quote and backslash gets a backslash in front, so
    // the closing quote of the field can still be told apart.
    pushRdsStation(tool.system.node(), 0x8088, "DJ \"Q\"\\ ", 10, "Say \"hi\"");
    r = tool({"--device", "/dev/radio0", "rds", "5"});
    EXPECT_EQ(r.lines().at(1), "ps \"DJ \\\"Q\\\"\\\\ \"");
    EXPECT_EQ(r.lines().at(4), "rt \"Say \\\"hi\\\"\"");

    tool.system.node().rds.clear();  // what it left once it had all four
    // With nothing queued, the run ends by itself and prints one line. Receiving no RDS is a
    // result, not an error, so the status is 0.
    r = tool({"--device", "/dev/radio0", "rds", "2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "rds none\n");

    // Taking the capability away gives the same line as an empty queue: a tuner that cannot
    // deliver RDS blocks is not an error either.
    tool.system.node().tunerCapability &= ~V4L2_TUNER_CAP_RDS_BLOCK_IO;
    r = tool({"--device", "/dev/radio0", "rds", "2"});
    EXPECT_EQ(r.out, "rds none\n");
}

// A whole station is queued, yet the tool cannot read it because another descriptor owns the RDS.
// That does not fail the run: it prints none, gives the reason on the error output and exits 0.
TEST(KelvarictlDevice, AnotherProgramReadingRdsLeavesNone) {
    DeviceTool tool;
    FakeNode& n = tool.system.node();
    pushRdsStation(n, 0x8088, "KELVARI ", 10, "Evening jazz");
    n.rdsOwner = 99;  // another program's descriptor
    const ToolRun r = tool({"--device", "/dev/radio0", "rds", "1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "rds none\n");
    EXPECT_NE(r.err.find("busy"), std::string::npos);
}

// Each row spoils the node in one way before the run and holds the complete error text, so a
// change to the hint in brackets fails here as well as a change to the system's reason.
TEST(KelvarictlDevice, DeviceErrorsExitOneNamingTheDeviceAndTheReason) {
    struct Case {
        // A plain function pointer: the rows' lambdas can capture nothing and work only on the
        // node passed in.
        void (*setUp)(FakeNode&);
        std::vector<std::string> commands;
        std::string err;
        std::string out;
    } cases[] = {
        {[](FakeNode& n) { n.present = false; },
         {"status"},
         "kelvarictl: /dev/radio0: No such file or directory (no radio device there: is the "
         "receiver plugged in and its driver loaded?)\n",
         ""},
        {[](FakeNode& n) { n.openError = EACCES; },
         {"tune", "98000000"},
         "kelvarictl: /dev/radio0: Permission denied (join the group 'video' to use it: sudo "
         "adduser $USER video, then log in again)\n",
         ""},
        {[](FakeNode& n) { n.openError = EBUSY; },
         {"mute"},
         "kelvarictl: /dev/radio0: Device or resource busy (another program is using it)\n",
         ""},
        {[](FakeNode& n) { n.answersQuerycap = false; },
         {"status"},
         "kelvarictl: /dev/radio0 is not a radio device\n",
         ""},
        // Pulled out after the first command: the rest do not run.
        {[](FakeNode& n) { n.signal = 65535; },
         {"probe", "status", "stereo"},
         "kelvarictl: /dev/radio0: No such device (the receiver was unplugged or its driver "
         "unloaded)\n",
         "probe 0\n"},
    };
    for (const Case& c : cases) {
        // A new system for each row, so a node spoiled by one row cannot affect the next.
        DeviceTool tool;
        c.setUp(tool.system.node());
        std::vector<std::string> args = {"--device", "/dev/radio0"};
        args.insert(args.end(), c.commands.begin(), c.commands.end());
        // The last case is pulled out at the third tuner read (open, probe, status).
        int tunerReads = 0;
        // Only the unplugging row expects output, so a non-empty out selects it. Reads 1 and 2 let
        // probe finish and print; read 3 belongs to status, which fails, and stereo is not
        // reached.
        if (!c.out.empty())
            tool.system.onIoctl = [&](unsigned long request) {
                // The counter goes up only when the request is VIDIOC_G_TUNER, because && skips
                // the right side for other requests.
                if (request == VIDIOC_G_TUNER && ++tunerReads == 3)
                    tool.system.node().unplugged = true;
            };
        const ToolRun r = tool(args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
    }
}

// One card, one owner: while another process holds the device (here through a link to it),
// kelvarictl opens nothing and names the holder; listing the devices still works.
TEST(KelvarictlDevice, ADeviceAnotherProgramHoldsExitsOneNamingIt) {
    DeviceTool tool;
    // The claim below is on /dev/radio0 while the tool is given the link, so the two collide only
    // if the link is resolved before the name is claimed.
    tool.system.links["/dev/fmradio"] = "/dev/radio0";
    CardClaim holder = claimCard(tool.system.asClaimed(CardName::device("/dev/radio0")));
    std::string program;
    // The holder is this test process itself, so the expected message is built from its own
    // command name and process id.
    std::getline(std::ifstream("/proc/self/comm"), program);
    const ToolRun r = tool({"--device", "/dev/fmradio", "tune", "98000000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "kelvarictl: the radio device /dev/fmradio (/dev/radio0) is in use by process " +
                  std::to_string(::getpid()) + " (" + program + ")\n");
    // The claim comes before the opening: a refused run has not touched the device at all.
    EXPECT_EQ(tool.system.openCount, 0);
    // Checked while the claim is still held, since listing must not depend on owning the card.
    EXPECT_EQ(tool({"list"}).status, 0);
    holder.release();
    // The same command succeeds once the claim is released, and its tune lands on the node behind
    // the link.
    EXPECT_EQ(tool({"--device", "/dev/fmradio", "tune", "98000000"}).status, 0);
    EXPECT_EQ(tool.system.node().frequency, 1568000u);
}

// The rows mix --device with options for port cards, leave it out where a command needs it, or
// give a command missing or wrong arguments. The last row puts a valid tune before the bad scan
// direction: the whole line is checked before its first command runs, so even that row opens
// nothing.
TEST(KelvarictlDevice, DeviceWithCardPortOrBusIsAUsageError) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--device", "/dev/radio0", "--card", "zoltrix", "status"},
             {"--port", "0x30c", "--device", "/dev/radio0", "status"},
             {"--device=/dev/radio0", "--bus", "dry", "status"},
             {"--device", "/dev/radio0", "--read", "0xfe", "probe"},
             {"status"},
             {"rds", "5"},
             {"--device", "/dev/radio0", "rds"},
             {"--device", "/dev/radio0", "rds", "x"},
             {"--device", "/dev/radio0", "scan", "up"},
             {"--device", "/dev/radio0", "tune", "98000000", "scan", "sideways"},
         }) {
        DeviceTool tool;
        const ToolRun r = tool(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Try 'kelvarictl --help'"), std::string::npos);
        EXPECT_EQ(tool.system.openCount, 0) << "nothing is opened on a usage error";
    }
}

TEST(KelvarictlDevice, ScansWithTheProgramsOwnScan) {
    // A station wherever the signal is set: the fake answers by frequency.
    FakeRadioSystem band;
    // Runs at each ioctl and derives the signal from the frequency the node has at that moment, so
    // a tune shows in the reads after it. 100000000 / 62.5 = 1600000.
    band.onIoctl = [&](unsigned long) {
        FakeNode& n = band.node();
        n.signal = n.frequency == 1600000 /* 100.0 MHz */ ? 65535 : 0;
    };
    // Called for its effect: /dev/radio0 must exist before the tool opens it.
    band.node();
    SampleCountingTiming timing;
    // The hooks keep pointers to timing and band, so both must outlive the run.
    CardToolHooks hooks = timing.hooks();
    hooks.radioSystem = &band;
    std::ostringstream out, err;
    EXPECT_EQ(
        runCardTool({"--device", "/dev/radio0", "tune", "99700000", "scan", "up", "scan", "down"},
                    out, err, hooks),
        0)
        << err.str();
    // Down from 100.0 MHz it goes round the band's bottom, past the top and back to 100.0.
    EXPECT_EQ(out.str(), "found 100000000\nfound 100000000\n");
}

// seek and scan all: the tuner's seek where it moves, the program's scan where it stays, and
// each time which was used; every station of the band with its RDS name.
TEST(KelvarictlDevice, SeeksAndFindsAllStationsSayingHow) {
    DeviceTool tool;
    FakeNode& n = tool.system.node();
    n.shape = FakeNode::Shape::ScaledRssi;
    n.stations = {{89100000, true, "RADIO 1"}, {99000000, false, ""}, {104300000, true, "KISS"}};
    n.caps |= V4L2_CAP_HW_FREQ_SEEK;
    n.tunerCapability |= V4L2_TUNER_CAP_HWSEEK_WRAP;
    // The seek reports no error but leaves the frequency as it was, so the tool has to compare
    // positions to notice it and fall back to its own scan.
    n.seek = FakeNode::Seek::Stays;
    n.frequency = FakeNode::units(98950000);
    const std::string device[] = {"--device", "/dev/radio0"};
    // Each command starts where the one before stopped: up from 98.95 to 99.0 MHz, then down to
    // 89.1 MHz, then the pass over the band. With --ps-wait 1 the names arrive; the later runs use
    // 0, and the same stations print an empty ps.
    ToolRun r =
        tool({device[0], device[1], "seek", "up", "seek", "down", "--ps-wait", "1", "scan", "all"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.lines(), (std::vector<std::string>{
                             // From 98.95 MHz the grid's next step up is the station at 99.0 MHz.
                             "found 99000000 by scan (the tuner's seek returned without moving)",
                             "found 89100000 by scan (the tuner's seek returned without moving)",
                             "89100000 signal 31428 stereo 1 ps \"RADIO 1\"",
                             "99000000 signal 31428 stereo 0 ps \"\"",
                             "104300000 signal 31428 stereo 1 ps \"KISS\"",
                             "stations 3 by scan (the tuner's seek returned without moving)"}));
    EXPECT_EQ(n.frequencyHz(), 89100000u) << "scan all goes back where it was";

    n.seek = FakeNode::Seek::Moves;
    // The node still stands at 89.1 MHz, its lowest station, so seeking down has to wrap round the
    // band's edge to reach 104.3 MHz.
    r = tool({device[0], device[1], "seek", "down", "--ps-wait", "0", "scan", "all"});
    EXPECT_EQ(r.lines(),
              (std::vector<std::string>{
                  "found 104300000 by hardware seek", "89100000 signal 31428 stereo 1 ps \"\"",
                  "99000000 signal 31428 stereo 0 ps \"\"",
                  "104300000 signal 31428 stereo 1 ps \"\"", "stations 3 by hardware seek"}));
    // The program's scan finds none with a stricter sensitivity than these 36 dBuV; the tuner's
    // own seek goes by its own threshold.
    n.seek = FakeNode::Seek::Fails;
    r = tool({device[0], device[1], "--sensitivity", "60", "--ps-wait", "0", "scan", "all"});
    // The stations line appears even for a count of 0, and the tuner's error is given there as the
    // reason for using the scan.
    EXPECT_EQ(r.lines(), (std::vector<std::string>{
                             "stations 0 by scan (the tuner's seek failed: Invalid argument)"}));
}

// Status 2 means the command line is wrong in itself, and the message points to the help. Status 1
// means the line is valid but this device cannot do it: the oirt band, 65.8 to 74 MHz, lies wholly
// below the tuner's 87.5 to 108 MHz.
TEST(KelvarictlDevice, SeekAndScanAllRefuseWhatCannotWork) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"seek", "up"}, 2, "kelvarictl: seek needs --device\nTry 'kelvarictl --help'.\n"},
        {{"--device", "/dev/radio0", "seek", "sideways"},
         2,
         "kelvarictl: seek needs up or down, not 'sideways'\nTry 'kelvarictl --help'.\n"},
        {{"--device", "/dev/radio0", "--region", "mars", "scan", "all"},
         2,
         "kelvarictl: --region must be europe, americas, japan, oirt or wide, not 'mars'\n"
         "Try 'kelvarictl --help'.\n"},
        {{"--device", "/dev/radio0", "--sensitivity", "99", "scan", "all"},
         2,
         "kelvarictl: --sensitivity must be a number from 5 to 95, not '99'\n"
         "Try 'kelvarictl --help'.\n"},
        {{"--device", "/dev/radio0", "--region", "oirt", "scan", "all"},
         1,
         "kelvarictl: /dev/radio0: the device cannot receive the oirt band (65.8 to 74 MHz): it "
         "tunes 87.5 to 108 MHz\n"},
    };
    for (const Case& c : cases) {
        DeviceTool tool;
        const ToolRun r = tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_EQ(r.err, c.err) << c.args.back();
    }
    // Unplugged during the pass: what was found is printed, then the reason, status 1.
    DeviceTool tool;
    FakeNode& n = tool.system.node();
    n.shape = FakeNode::Shape::TwoValued;
    n.stations = {{88000000}, {107000000}};
    int tunes = 0;
    tool.system.onIoctl = [&](unsigned long request) {
        // The twentieth tune falls between the two stations: 88.0 MHz has been found by then and
        // 107.0 MHz has not been reached.
        if (request == VIDIOC_S_FREQUENCY && ++tunes == 20) tool.system.node().unplugged = true;
    };
    const ToolRun r = tool({"--device", "/dev/radio0", "--ps-wait", "0", "scan", "all"});
    EXPECT_EQ(r.status, 1);
    // No closing stations line follows, because a count from an unfinished pass would look like a
    // complete one.
    EXPECT_EQ(r.out, "88000000 signal 65535 stereo 1 ps \"\"\n");
    EXPECT_EQ(r.err,
              "kelvarictl: /dev/radio0: No such device (the receiver was unplugged or its driver "
              "unloaded)\n");

    // The program's own scan, unplugged midway: the reason once, status 1.
    for (const char* way : {"up", "down"}) {
        SCOPED_TRACE(way);
        DeviceTool scanning;
        scanning.system.node().signal = 0;  // no station: the scan goes on
        int steps = 0;
        scanning.system.onIoctl = [&](unsigned long request) {
            // The count includes the tuning done by the tune command, so the node disappears a few
            // steps into the scan, in either direction.
            if (request == VIDIOC_S_FREQUENCY && ++steps == 5)
                scanning.system.node().unplugged = true;
        };
        const ToolRun s = scanning({"--device", "/dev/radio0", "tune", "98000000", "scan", way});
        EXPECT_EQ(s.status, 1);
        // The whole text is compared, so a reason reported twice would fail here.
        EXPECT_EQ(s.err,
                  "kelvarictl: /dev/radio0: No such device (the receiver was unplugged or its "
                  "driver unloaded)\n");
    }
}

}  // namespace
}  // namespace kelvari
