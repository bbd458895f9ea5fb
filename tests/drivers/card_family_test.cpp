// The family table: what users see and type for each family, and the facts others read from it.
#include "drivers/card_family.h"

#include <gtest/gtest.h>

namespace kelvari {
namespace {

TEST(CardFamilies, EachFamilyAsUsersKnowIt) {
    struct Expected {
        int32_t card;
        const char* key;      // kelvarictl --card
        const char* caption;  // the properties panel, spelled as it has always been
        bool reportsStereo;
        CardReach reach = CardReach::Ports;
        bool built = true;
    };
#ifdef __linux__
    constexpr bool kLinux = true;
#else
    constexpr bool kLinux = false;
#endif
    const Expected expected[] = {
        {Aztech, "aztech", "Aztech/Packard Bell", true},
        {RadioTrack, "radiotrack", "AIMSLab RadioTrack", false},
        {RadioTrack2, "radiotrack2", "AIMSLab RadioTrack II", false},
        {Zoltrix, "zoltrix", "Zoltrix", false},
        {RadioReveal, "radioreveal", "RadioReveal (beta test)", false},
        // A V4L2 device file: built on Linux only, and a stored 5 elsewhere reaches nothing.
        {LinuxRadioDevice, "device", "Linux radio device", kLinux, CardReach::DeviceFile, kLinux},
    };
    ASSERT_EQ(cardFamilies().size(), std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.key);
        const CardFamily* family = cardFamily(e.card);
        ASSERT_NE(family, nullptr);
        EXPECT_EQ(family, &cardFamilies()[size_t(e.card)]);
        EXPECT_STREQ(family->key, e.key);
        EXPECT_STREQ(family->caption, e.caption);
        EXPECT_EQ(family->reach, e.reach);
        EXPECT_EQ(family->reportsStereo(), e.reportsStereo);
        ASSERT_NE(family->volumeLevel, nullptr);
        if (!e.built) {
            EXPECT_EQ(family->operations, nullptr);
            continue;
        }
        ASSERT_NE(family->operations, nullptr);
        EXPECT_NE(family->operations->Tune, nullptr);
        EXPECT_NE(family->operations->Mute, nullptr);
        EXPECT_NE(family->operations->Unmute, nullptr);
        EXPECT_NE(family->operations->SetVolume, nullptr);
        EXPECT_NE(family->operations->ProbeNoSignal, nullptr);
        ASSERT_NE(family->volumeLevel, nullptr);
    }
}

TEST(CardFamilies, NumbersWithoutAFamily) {
    const auto pastTheEnd = int32_t(cardFamilies().size());
    for (int32_t card : {-1, pastTheEnd, pastTheEnd + 1, INT32_MIN, INT32_MAX})
        EXPECT_EQ(cardFamily(card), nullptr);
}

}  // namespace
}  // namespace kelvari
