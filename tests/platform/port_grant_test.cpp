// The grant rules and the refusal paths only, the same on every platform: nothing here grants a
// port or runs a port instruction.
#include <gtest/gtest.h>

#include "platform/ports/hardware_bus.h"
#include "platform/settings/stored_before_startup.h"

namespace kelvari {
namespace {

// Checks the port grant rules as plain data: a plan is built from the user, the stored port and
// the trust in the settings file, then single ports, file facts and the bus are tried against the
// result. The tests share this table, which a plan starts with whatever the extra port is. Its
// ranges are base and length and may overlap: {0x20C, 4} and {0x20F, 4} together cover 0x20C to
// 0x212.
const std::vector<PortRange> kTableRanges = {{0x20C, 4}, {0x20F, 4}, {0x30C, 4},
                                             {0x30F, 4}, {0x350, 4}, {0x358, 4}};

TEST(PortGrantPlan, RootAndTrustDecideTheExtraPort) {
    const struct {
        const char* name;
        bool root;
        std::optional<uint16_t> extra;
        bool trusted;
        // Both this and the refusal stay empty when the table already covers the port or its four
        // ports would pass 0xFFFF: 0xFFFC ends exactly there, 0xFFFD would need 0x10000.
        std::optional<PortRange> added;
        std::optional<uint16_t> refused;
        bool asksTrust;
    } cases[] = {
        {"no extra port", false, std::nullopt, true, std::nullopt, std::nullopt, false},
        {"user, port outside", false, 0x300, true, std::nullopt, 0x300, false},
        {"user, PCI configuration", false, 0xCF8, true, std::nullopt, 0xCF8, false},
        {"root, trusted file", true, 0x300, true, PortRange{0x300, 4}, std::nullopt, true},
        {"root, untrusted file", true, 0x300, false, std::nullopt, 0x300, true},
        {"root, table port", true, 0x358, false, std::nullopt, std::nullopt, false},
        {"user, table port", false, 0x20C, false, std::nullopt, std::nullopt, false},
        {"root, highest base", true, 0xFFFC, true, PortRange{0xFFFC, 4}, std::nullopt, true},
        // Its range would wrap to port 0: start-up uses the default port instead.
        {"root, wrapping port", true, 0xFFFD, true, std::nullopt, std::nullopt, false},
        {"user, wrapping port", false, 0xFFFF, true, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        // Counting the calls shows that trust is asked for only when it can change the outcome:
        // for root, with a port outside the table that does not wrap.
        const GrantPlan plan = planPortGrant(c.root, c.extra, [&] {
            ++asked;
            return c.trusted;
        });
        // Vectors compare element by element, so the extra range has to come last, after the
        // unchanged table.
        auto expected = kTableRanges;
        if (c.added) expected.push_back(*c.added);
        EXPECT_EQ(plan.ranges, expected);
        EXPECT_EQ(plan.refusedPort, c.refused);
        EXPECT_EQ(asked, c.asksTrust ? 1 : 0);
    }
}

TEST(PortGrantPlan, GrantedPorts) {
    const struct {
        uint16_t port;
        bool granted;
    } cases[] = {{0x20B, false}, {0x20C, true},  {0x212, true},  {0x213, false}, {0x30B, false},
                 {0x312, true},  {0x313, false}, {0x350, true},  {0x353, true},  {0x354, false},
                 {0x357, false}, {0x358, true},  {0x35B, true},  {0x35C, false}, {0x000, false},
                 {0x080, false}, {0xCF8, false}, {0xCFC, false}, {0xFFFF, false}};
    // The cases sit on the edges: 0x20F + 3 makes 0x212 the last port granted and 0x213 the first
    // refused, while 0x354 to 0x357 is a gap between two ranges.
    for (const auto& c : cases) EXPECT_EQ(isPortGranted(kTableRanges, c.port), c.granted) << c.port;
}

// Being readable by others (0644) does no harm to trust, but a write bit for group (0620) or
// others (0602) ends it, as does an owner other than 0.
TEST(PortGrantPlan, OnlyRootsOwnPlainFileVouches) {
    const struct {
        FileFacts file;
        bool trusted;
    } cases[] = {
        {{true, true, 0, 0600}, true},     {{true, true, 0, 0644}, true},
        {{true, true, 0, 0620}, false},    {{true, true, 0, 0602}, false},
        {{true, true, 1000, 0600}, false}, {{true, false, 0, 0600}, false},
        {{false, false, 0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settingsFileTrusted(c.file), c.trusted)
            << c.file.owner << " " << std::oct << c.file.mode << " " << c.file.regular;
}

TEST(HardwarePortBus, PortOutsideTheGrantIsAnEmptyBus) {
    // Only refused accesses here: a granted one would run a real port instruction.
    HardwarePortBus none({});
    // Without ranges even a table port is refused: the read gives 0xFF and counts like a write.
    EXPECT_EQ(none.read(0x350), 0xFF);
    none.write(0x350, 0x00);
    EXPECT_EQ(none.refusedAccesses(), 2u);

    HardwarePortBus table(kTableRanges);
    EXPECT_EQ(table.read(0xCFC), 0xFF);
    table.write(0xCF8, 0x80);
    // The first port past {0x350, 4}, so a range's end is refused too.
    table.write(0x354, 0x00);
    EXPECT_EQ(table.refusedAccesses(), 3u);
}

}  // namespace
}  // namespace kelvari
