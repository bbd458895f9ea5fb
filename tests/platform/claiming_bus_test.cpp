// The bus that drives a card only while the card is ours, and names the claim by the card.
#include "platform/ports/claiming_bus.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <string>
#include <vector>

#include "platform/card/card_facts.h"
#include "platform/card/card_owner.h"
#include "platform/ports/recording_bus.h"
#include "support/test_card_name.h"

namespace kelvari {
namespace {

using testing::testCard;

struct ClaimingBusTest : ::testing::Test {
    // Cards at 0x350 and 0x358, named for this test only.
    std::string prefix = testCard("bus").key;
    CardName nameOf(uint16_t base) {
        return {prefix + std::to_string(base), "card " + std::to_string(base)};
    }
    RecordingBus inner;
    std::vector<std::string> refusals;
    std::chrono::steady_clock::time_point clock{std::chrono::seconds(100)};
    uint16_t driven = 0x350;
    ClaimingBus bus{inner,
                    {{0x350, 4}, {0x358, 4}},
                    [this] { return driven; },
                    [this](const std::string& text) { refusals.push_back(text); },
                    [this] { return clock; },
                    [this](uint16_t base) { return nameOf(base); }};
};

TEST_F(ClaimingBusTest, FirstAccessClaimsTheCardAndAnotherCardLetsItGo) {
    EXPECT_FALSE(bus.ownedCard());
    bus.write(0x350, 0xc8);
    EXPECT_EQ(bus.ownedCard(), 0x350);
    EXPECT_THROW(claimCard(nameOf(0x350)), CardInUse);
    driven = 0x358;
    bus.write(0x35a, 0x01);
    EXPECT_EQ(bus.ownedCard(), 0x358);
    EXPECT_TRUE(claimCard(nameOf(0x350)).held());
    EXPECT_EQ(inner.writtenValues(), (std::vector<uint8_t>{0xc8, 0x01}));
    EXPECT_TRUE(refusals.empty());
}

TEST_F(ClaimingBusTest, HeldCardIsNotDrivenToldOnceAndRetriedEachSecond) {
    CardClaim other = claimCard(nameOf(0x350));
    inner.setReads({0x02});
    bus.write(0x350, 0xc8);
    EXPECT_EQ(bus.read(0x351), 0xFF);
    bus.write(0x350, 0x00);
    EXPECT_TRUE(inner.events().empty());
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].rfind("card 848 is in use by ", 0), 0u) << refusals[0];

    // Freed: not noticed within the second, taken after it, and no second message.
    other.release();
    clock += std::chrono::milliseconds(500);
    bus.write(0x350, 0x10);
    EXPECT_TRUE(inner.events().empty());
    clock += std::chrono::milliseconds(600);
    bus.write(0x350, 0x20);
    EXPECT_EQ(inner.writtenValues(), std::vector<uint8_t>{0x20});
    EXPECT_EQ(bus.read(0x351), 0x02);
    EXPECT_EQ(refusals.size(), 1u);

    // Held again later: a new message.
    driven = 0x358;
    bus.write(0x358, 0x00);
    driven = 0x350;
    CardClaim again = claimCard(nameOf(0x350));
    clock += std::chrono::seconds(2);
    bus.write(0x350, 0x30);
    EXPECT_EQ(refusals.size(), 2u);
}

#ifndef _WIN32
// Whether another process finds the claim held: a child tries to take it.
bool heldForAnotherProcess(const CardName& card) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            claimCard(card);
            ::_exit(1);
        } catch (const CardInUse&) {
            ::_exit(0);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << card.key;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The table's ranges overlap (0x20C-0x20F and 0x20F-0x212, 0x30C-0x30F and 0x30F-0x312): every
// port of the card driven counts for that card, under its own base port's name, so a second
// program (or kelvarictl --port) asking for that card finds it held and no neighbour is taken.
TEST_F(ClaimingBusTest, ACardIsClaimedByItsOwnBasePortWhereverTheRangesOverlap) {
    std::vector<PortRange> table;
    for (uint16_t base : PortTable) table.push_back(cardPortRange(base));
    for (uint16_t base : PortTable) {
        SCOPED_TRACE(::testing::Message() << "card at 0x" << std::hex << base);
        RecordingBus ports;
        std::vector<std::string> told;
        ClaimingBus table_bus{ports,
                              table,
                              [base] { return base; },
                              [&told](const std::string& text) { told.push_back(text); },
                              [this] { return clock; },
                              [this](uint16_t b) { return nameOf(b); }};
        // A whole operation's worth, touching each of the card's four ports twice.
        for (int round = 0; round < 2; ++round)
            for (uint16_t offset = 0; offset < 4; ++offset) {
                table_bus.write(uint16_t(base + offset), 0x10);
                EXPECT_EQ(table_bus.ownedCard(), base);
            }
        EXPECT_EQ(ports.writtenValues().size(), 8u);
        EXPECT_TRUE(told.empty());
        for (uint16_t other : PortTable)
            EXPECT_EQ(heldForAnotherProcess(nameOf(other)), other == base)
                << "claim for 0x" << std::hex << other;
    }
}

#endif

TEST_F(ClaimingBusTest, PortsOfNoCardPassWithoutAClaim) {
    bus.write(0x80, 0x01);
    EXPECT_FALSE(bus.ownedCard());
    EXPECT_EQ(inner.writtenValues(), std::vector<uint8_t>{0x01});
}

}  // namespace
}  // namespace kelvari
