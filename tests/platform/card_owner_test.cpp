// The card claim within one process.
#include "platform/card/card_owner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/card/card_facts.h"
#include "support/test_card_name.h"

namespace kelvari {
namespace {

using testing::testCard;

TEST(CardName, PortsAndDevicesAreNamedApartAndForMessages) {
    EXPECT_EQ(CardName::port(0x350).key, "kelvari-card-port-0x350");
    EXPECT_EQ(CardName::port(0x20c).description, "the card at port 0x20c");
    EXPECT_NE(CardName::port(0x350).key, CardName::port(0x358).key);
    // A card at a port has a claim file named by its base port; a device is claimed on its node.
    EXPECT_EQ(CardName::port(0x20f).file, "port-0x20f");
    EXPECT_EQ(CardName::device("/dev/radio0").file, "");
    EXPECT_EQ(CardName::device("/dev/radio0").key, "kelvari-card-device-/dev/radio0");
    EXPECT_EQ(CardName::device("/dev/radio0").description, "the radio device /dev/radio0");
    // Long paths stay within the system's name length and stay apart.
    const std::string stem = "/dev/" + std::string(120, 'x');
    const CardName a = CardName::device(stem + "/radio0");
    const CardName b = CardName::device(stem + "/radio1");
    EXPECT_LE(a.key.size(), 107u);
    EXPECT_NE(a.key, b.key);
}

TEST(CardClaim, OneHolderAtATimeUntilReleased) {
    const CardName card = testCard("one");
    CardClaim first = claimCard(card);
    EXPECT_TRUE(first.held());
    EXPECT_THROW(claimCard(card), CardInUse);
    // Another card is not affected.
    EXPECT_TRUE(claimCard(testCard("other")).held());

    CardClaim moved = std::move(first);
    EXPECT_FALSE(first.held());
    EXPECT_THROW(claimCard(card), CardInUse);
    moved.release();
    EXPECT_TRUE(claimCard(card).held());
}

TEST(CardInUse, MessageNamesTheCardAndTheHolder) {
    const CardName card = CardName::port(0x350);
    EXPECT_STREQ(CardInUse(card, 1234, "kelvari").what(),
                 "the card at port 0x350 is in use by process 1234 (kelvari)");
    EXPECT_STREQ(CardInUse(card, 0, "").what(),
                 "the card at port 0x350 is in use by another program");
}

}  // namespace
}  // namespace kelvari
