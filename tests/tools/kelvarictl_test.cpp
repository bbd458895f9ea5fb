/*
 * Tests the tool's commands for port cards by running it in-process and comparing status, output
 * and port traffic. Most runs use the dry bus, where reads come from --read or give 0xff, or the
 * simulated one; hardware runs go through FakeHardware, which records instead of touching ports.
 * Usage errors must end with status 2 before a port is opened, and failures while running with
 * status 1. The claim test wraps the same fake opener, to show that a card is owned before it is
 * opened and released afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "core/scan/scan.h"
#include "drivers/card_family.h"
#include "platform/card/card_owner.h"
#include "platform/ports/recording_bus.h"
#include "support/kelvarictl_example.h"
#include "support/tool_scan_timing.h"
#include "tools/card_tool.h"

namespace kelvari {
namespace {

// A hardware bus stand-in: forwards to the test's recording, counts the openings.
struct FakeHardware {
    // Outlives the buses handed to the tool, so the traffic can be examined after the run.
    RecordingBus ports;
    // The ports asked for, in order, including openings that were then refused.
    std::vector<uint16_t> opened;
    // Makes the next openings fail with an error text and no bus.
    bool refuse = false;

    CardToolHooks hooks() {
        CardToolHooks h;
        // Captures this, so the FakeHardware must outlive the hooks made from it.
        h.openHardware = [this](uint16_t port, std::string& error) -> std::unique_ptr<PortBus> {
            opened.push_back(port);
            if (refuse) {
                error = "no access to the I/O ports";
                return nullptr;
            }
            // The tool owns and destroys this bus. It is given no read values of its own and is
            // passed ports, where its traffic ends up.
            return std::make_unique<RecordingBus>(std::vector<uint8_t>{}, &ports);
        };
        return h;
    }
};

// One complete run with its own streams. Without hooks there is no hardware opener, and the dry
// bus is used unless the arguments say otherwise.
ToolRun tool(const std::vector<std::string>& args, const CardToolHooks& hooks = {}) {
    std::ostringstream out, err;
    const int status = runCardTool(args, out, err, hooks);
    return {status, out.str(), err.str()};
}

// The trace of one tune at 91.2 MHz, where only the wish for stereo varies, so a difference
// between two traces comes from that alone.
std::string traceOfTune(int32_t stereoWanted) {
    return tool({"--stereo-wanted", std::to_string(stereoWanted), "--trace", "tune", "91200000"})
        .out;
}

TEST(Kelvarictl, TracePrintsTheWorkedExample) {
    const ToolRun r = tool({"--trace", "tune", "100000000"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expectWorkedExample(r.lines());
}

TEST(Kelvarictl, AztechEdgeCasesThroughTheTool) {
    const std::string stereo = traceOfTune(1), mono = traceOfTune(0);
    // Only 1 asks for stereo; another number such as 2 gives the same traffic as 0.
    EXPECT_EQ(traceOfTune(2), mono);
    std::istringstream a(stereo), b(mono);
    std::string la, lb;
    std::vector<int> differing;
    // Reads both traces in step and notes the indexes, counted from 0, of the lines that differ.
    for (int i = 0; std::getline(a, la) && std::getline(b, lb); ++i)
        if (la != lb) differing.push_back(i);
    // The choice shows in four neighbouring trace lines and nowhere else, so it must not disturb
    // the rest of the tune.
    EXPECT_EQ(differing, (std::vector<int>{64, 65, 66, 67}));

    // Rows of note: a second probe read of 0x03 after 0x02 turns the answer from 1 to 0, so one
    // read does not decide it. For stereo, 0xfe gives 1 and 0xff gives 0, so a clear lowest bit
    // means stereo. Port 524 is 0x20c, showing that decimal and hexadecimal are both accepted.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> tail;  // the last lines printed
    } cases[] = {
        {{"--card-volume", "5", "--trace", "mute", "tune", "95100000"},
         {"out 0x350 0x00", "out 0x350 0x05"}},
        {{"--trace", "volume", "0", "unmute"},
         {"out 0x350 0x00", "out 0x350 0x00", "out 0x350 0x00", "out 0x350 0x00"}},
        {{"--trace", "volume", "4", "mute", "unmute"}, {"out 0x350 0x04", "out 0x350 0x04"}},
        {{"--read", "0x02,0x02", "--trace", "probe"},
         {"in 0x350 0x02", "pause 1000", "in 0x350 0x02", "probe 1"}},
        {{"--read", "0x02,0x03", "probe"}, {"probe 0"}},
        {{"--read", "0x00", "probe"}, {"probe 0"}},
        {{"probe"}, {"probe 1"}},                                        // nothing answers: 0xff
        {{"--read", "0x02", "probe", "probe"}, {"probe 1", "probe 1"}},  // the last repeats
        {{"--read", "0xfe", "--trace", "stereo"}, {"in 0x350 0xfe", "stereo 1"}},
        {{"--read", "255", "stereo"}, {"stereo 0"}},
        {{"--read", "0xfe,0xff", "stereo", "stereo"}, {"stereo 1", "stereo 0"}},
        {{"--port", "524", "--trace", "mute"}, {"out 0x20c 0x00", "out 0x20c 0x00"}},
        {{"--trace", "--port=0x358", "unmute"}, {"out 0x358 0x01", "out 0x358 0x01"}},
        {{"--bus", "sim", "tune", "101700000", "probe", "stereo"},
         {"probe 0", "stereo 1", "sim frequency 101700000 stereo 1 volume 1 muted 0"}},
        {{"--bus", "sim", "tune", "93000000", "probe"},
         {"probe 1", "sim frequency 93000000 stereo 1 volume 1 muted 0"}},
        {{"--bus", "sim", "--stereo-wanted", "0", "tune", "101700000", "stereo", "mute"},
         {"stereo 0", "sim frequency 101700000 stereo 0 volume 0 muted 1"}},
        {{"--bus", "sim", "--card", "0", "volume", "5"},
         {"sim frequency 0 stereo 1 volume 5 muted 0"}},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const ToolRun r = tool(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const auto lines = r.lines();
        // Stops here if too little was printed; otherwise the iterator below would start before
        // the first line.
        ASSERT_GE(lines.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(lines.end() - c.tail.size(), lines.end()), c.tail);
    }
}

// Rows sit close to the limits. A card uses four ports, so 0xfffc is the highest base: 0xfffd + 3
// = 0x10000 no longer fits in 16 bits. 4294967296 is 2^32, one more than 32 bits hold, and must be
// refused rather than wrapped to 0.
TEST(Kelvarictl, BadArgumentsTouchNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--trace"},
        {"--card", "sb16", "tune", "1"},
        {"--card", std::to_string(cardFamilies().size()), "mute"},  // no family's
        {"--card"},
        {"--port", "0x10000", "mute"},
        {"--port", "0xfffd", "mute"},  // its four ports would wrap to port 0
        {"--port", "0xfffe", "mute"},
        {"--port=65535", "mute"},
        {"--port", "-1", "mute"},
        {"--port", "12ab", "mute"},
        {"--port", "0x", "mute"},
        {"--port", "", "mute"},
        {"--bus", "usb", "mute"},
        {"--read", "0x100", "probe"},
        {"--read", "", "probe"},
        {"--read", "1,,2", "probe"},
        {"--read", "0x02,", "probe"},
        {"--bus", "sim", "--read", "0x02", "probe"},
        {"--stereo-wanted", "x", "tune", "1"},
        {"--stereo-wanted", "4294967296", "tune", "1"},
        {"--card-volume", "256", "unmute"},
        {"--reveal-muted", "2", "mute"},
        {"--trace=1", "mute"},
        {"--bogus", "mute"},
        {"-t", "mute"},
        {"tune"},
        {"tune", "abc"},
        {"tune", "4294967296"},
        {"tune", "-5"},
        {"volume"},
        {"volume", "256"},
        {"jump"},
        {"mute", "1"},
        {"tune", "100000000", "mute", "--port", "0x99999"},  // checked before anything runs
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        FakeHardware hardware;
        // Put in front of each row so that a line accepted by mistake would open the fake hardware
        // and be noticed below.
        std::vector<std::string> onHardware = {"--bus", "hardware"};
        onHardware.insert(onHardware.end(), args.begin(), args.end());
        // The one row that chooses the sim bus is run as it stands, because its point is that
        // --read does not go with that bus. The size check comes first, since the rows may be
        // empty.
        if (args.size() > 1 && args[1] == "sim") onHardware = args;
        const ToolRun r = tool(onHardware, hardware.hooks());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // Each refusal begins with the program's name, whichever check it failed.
        EXPECT_EQ(r.err.rfind("kelvarictl: ", 0), 0u) << r.err;
        EXPECT_TRUE(hardware.opened.empty());
        EXPECT_TRUE(hardware.ports.events().empty());
    }
}

// Goes through the table of card families and tries each by key and by number. Families with a
// driver must run, those without must be refused before the hardware is opened, and the one not
// reached through ports is no choice for --card.
TEST(Kelvarictl, FamiliesWithoutADriverAreNotSupportedYet) {
    // The keys as users type them, pinned here apart from the table that gives them.
    const char* names[] = {"aztech", "radiotrack", "radiotrack2", "zoltrix", "radioreveal"};
    // Five families are reached through ports, and one more is not. A family added to the table
    // fails here until its key is added to names.
    ASSERT_EQ(cardFamilies().size(), std::size(names) + 1);
    for (const CardFamily& family : cardFamilies()) {
        const int card = family.card;
        // Must come before names[card] is used: this family has no entry in names, so its number
        // would index past the end.
        if (family.reach != CardReach::Ports) {
            // Reached with --device only: not a --card choice.
            for (const std::string& given : {std::string(family.key), std::to_string(card)}) {
                const ToolRun r = tool({"--card", given, "stereo"});
                EXPECT_EQ(r.status, 2) << given;
                EXPECT_NE(r.err.find("--card must be aztech, radiotrack, radiotrack2, zoltrix, "
                                     "radioreveal or 0 to 4"),
                          std::string::npos)
                    << r.err;
            }
            continue;
        }
        // names is indexed by the family's number, so its order is part of the test: aztech is 0
        // and radioreveal is 4.
        EXPECT_STREQ(family.key, names[card]);
        for (const std::string& given : {std::string(names[card]), std::to_string(card)}) {
            SCOPED_TRACE(given);
            FakeHardware hardware;
            const ToolRun r =
                tool({"--bus", "hardware", "--card", given, "--trace", "stereo"}, hardware.hooks());
            // A family without operations has no driver behind it.
            if (family.operations) {
                EXPECT_EQ(r.status, 0);
                // Only Aztech reads a stereo bit; the others count as stereo without traffic.
                if (card != Aztech) {
                    EXPECT_EQ(r.out, "stereo 1\n");
                }
            } else {
                EXPECT_EQ(r.status, 2);
                EXPECT_EQ(r.out, "");
                EXPECT_NE(r.err.find("not supported yet"), std::string::npos);
                EXPECT_TRUE(hardware.opened.empty());
            }
        }
    }
}

// Follows the port from the argument to the opener and from there to the recorded writes, then
// checks a refusal, the highest base port and a run without an opener.
TEST(Kelvarictl, HardwareBusGoesThroughTheGrant) {
    FakeHardware hardware;
    const ToolRun r =
        tool({"--bus", "hardware", "--port", "0x30c", "--trace", "mute"}, hardware.hooks());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(hardware.opened, (std::vector<uint16_t>{0x30C}));
    EXPECT_EQ(hardware.ports.writtenValues(), (std::vector<uint8_t>{0x00, 0x00}));
    // The trace prints the same two writes the bus recorded, so tracing neither adds nor hides
    // traffic.
    EXPECT_EQ(r.out, "out 0x30c 0x00\nout 0x30c 0x00\n");

    FakeHardware refusing;
    // A refusal is a failure of the run, not of its arguments: status 1, with the opener's own
    // text as the message.
    refusing.refuse = true;
    const ToolRun denied = tool({"--bus", "hardware", "mute"}, refusing.hooks());
    EXPECT_EQ(denied.status, 1);
    EXPECT_EQ(denied.out, "");
    EXPECT_EQ(denied.err, "kelvarictl: no access to the I/O ports\n");

    FakeHardware highest;  // its four ports end at 0xffff
    const ToolRun last =
        tool({"--bus", "hardware", "--port", "0xfffc", "--card", "zoltrix", "--trace", "mute"},
             highest.hooks());
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(highest.opened, (std::vector<uint16_t>{0xFFFC}));
    // A port past 0xffff would wrap to a low number, for example 0xfffc + 4 to 0, so requiring at
    // least 0xfffc catches it. Pauses are skipped because they address no port.
    for (const PortEvent& e : highest.ports.events())
        if (e.kind != PortEvent::Kind::Pause) {
            EXPECT_GE(e.port, 0xFFFC) << last.out;
        }

    const ToolRun absent = tool({"--bus", "hardware", "mute"});  // a build without real ports
    EXPECT_EQ(absent.status, 2);
}

TEST(Kelvarictl, ScanRunsTheProgramsScanOnAnyBus) {
    SampleCountingTiming timing;
    const CardToolHooks hooks = timing.hooks();
    // The simulated band: up from 88.0 MHz to 88.3; down from there past the bottom, round to
    // the top and on to 104.5.
    ToolRun r = tool({"--bus", "sim", "tune", "88000000", "scan", "up", "scan", "down"}, hooks);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.lines().size(), 3u);
    EXPECT_EQ(r.lines()[0], "found 88300000");
    EXPECT_EQ(r.lines()[1], "found 104500000");
    // The dry bus: no station anywhere (every read 0xff), a whole turn and no more.
    r = tool({"tune", "100000000", "scan", "up"}, hooks);
    EXPECT_EQ(r.out, "found none\n");
    // A station everywhere: the first step stops.
    r = tool({"--read", "0x00", "tune", "100000000", "scan", "down"}, hooks);
    // One step down from 100.0 MHz is 99.9 MHz. The scan leaves the frequency it starts on before
    // it judges, or it would stop at once on the station already tuned.
    EXPECT_EQ(r.out, "found 99900000\n");
}

TEST(Kelvarictl, HardwareCardIsClaimedFirstAndHeldWhileTheToolRuns) {
    // Names of this test's own: other runs on the machine claim the real cards' names.
    const std::string run =
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    // Copies run, so the function stays valid wherever it is kept. Equal ports give equal names,
    // which lets the test claim the very card the tool claims.
    const auto nameOf = [run](uint16_t port) {
        return CardName{"kelvari-test-tool-" + run + "-" + std::to_string(port),
                        "the card at port " + std::to_string(port)};
    };
    FakeHardware hardware;
    // While the tool drives the card, nobody else can claim it.
    bool heldDuringTheRun = false;
    CardToolHooks hooks;
    // Wraps the opener so that the card is claimed under nameOf(port) before the opener runs, and
    // stays claimed as long as the bus it returns.
    hooks.openHardware = claimingTheCard(
        [&](uint16_t port, std::string& error) {
            // Goes through FakeHardware's own opener, so opened and refuse work as in the other
            // tests.
            auto bus = hardware.hooks().openHardware(port, error);
            try {
                // Claiming again from inside the opener must throw, even in the same process. If
                // it succeeded, the temporary claim would be dropped at once and the flag would
                // stay false.
                claimCard(nameOf(port));
            } catch (const CardInUse&) {
                heldDuringTheRun = true;
            }
            return bus;
        },
        nameOf);
    EXPECT_EQ(tool({"--bus", "hardware", "--port", "0x30c", "mute"}, hooks).status, 0);
    EXPECT_TRUE(heldDuringTheRun);
    // Released with the run.
    EXPECT_TRUE(claimCard(nameOf(0x30c)).held());

    // Held by someone else: the ports are never opened, and the holder is named.
    CardClaim other = claimCard(nameOf(0x350));
    // No --port is given, so the tool takes its default 0x350, which is the 848 in the message
    // below.
    const ToolRun busy = tool({"--bus", "hardware", "mute"}, hooks);
    EXPECT_EQ(busy.status, 1);
    EXPECT_EQ(busy.out, "");
    EXPECT_EQ(busy.err.rfind("kelvarictl: the card at port 848 is in use by ", 0), 0u) << busy.err;
    // Still only the first run's port: the busy run was turned away before it reached the opener.
    EXPECT_EQ(hardware.opened, (std::vector<uint16_t>{0x30c}));
    // A failed opening keeps no claim.
    other.release();
    hardware.refuse = true;
    // Here the claim succeeds and the opening fails after it. The claim must be given back on that
    // path too, which the next line checks by taking it.
    EXPECT_EQ(tool({"--bus", "hardware", "mute"}, hooks).status, 1);
    EXPECT_TRUE(claimCard(nameOf(0x350)).held());
}

// Help wins even after a command: mute is not run, and the output is exactly the usage text.
TEST(Kelvarictl, Help) {
    const ToolRun r = tool({"mute", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, cardToolUsage());
    EXPECT_EQ(r.out.rfind("Usage: kelvarictl [OPTION]... COMMAND [ARG]", 0), 0u);
}

// Output that cannot be written (stdout on a full disk) fails the run instead of passing.
TEST(Kelvarictl, OutputThatCannotBeWrittenIsAFailure) {
    // Three ways to produce output, a trace, a command's answer and the help text; each must
    // notice the failed write.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--trace", "tune", "100000000"}, {"probe"}, {"--help"}}) {
        SCOPED_TRACE(args.front());
        // A stream without a buffer is in the bad state from the start, so this needs no full disk
        // and works on every platform.
        std::ostream broken(nullptr);  // every write fails
        std::ostringstream err;
        EXPECT_EQ(runCardTool(args, broken, err), 1);
        EXPECT_EQ(err.str(), "kelvarictl: cannot write the output\n");
    }
}

}  // namespace
}  // namespace kelvari
