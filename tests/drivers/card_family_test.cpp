// The family table: what users see and type for each family, and the facts others read from it.
#include "drivers/card_family.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// The card choice lists the families built here; an item is mapped to its card number and back.
TEST(CardFamilies, TheCardChoiceOffersEveryBuiltFamilyByItsNumber) {
    // A family after one not built here is offered all the same.
    constexpr CardOperations kSome = {};
    const CardFamily table[] = {
        {0, "first", "First", CardReach::Ports, &kSome, volumeLevelIsPosition},
        {1, "absent", "Absent", CardReach::DeviceFile, nullptr, volumeLevelIsPosition},
        {2, "later", "Later", CardReach::Ports, &kSome, volumeLevelIsPosition},
    };
    std::vector<int32_t> built;
    for (const CardFamily& f : familiesBuilt(table)) built.push_back(f.card);
    EXPECT_EQ(built, (std::vector<int32_t>{0, 2}));
    // The absent family's number shows as the item before it.
    const auto choice = familiesBuilt(table);
    const int32_t cards[] = {-1, 0, 1, 2, 3};
    const int shown[] = {-1, 0, 0, 1, 1};
    for (size_t i = 0; i < std::size(cards); ++i)
        EXPECT_EQ(indexShowing(choice, cards[i]), shown[i]) << cards[i];
    EXPECT_EQ(cardAt(choice, 1), 2);
    EXPECT_EQ(cardAt(choice, 2), -1);

    const auto offered = offeredFamilies();
    size_t seen = 0;
    for (const CardFamily& f : cardFamilies()) {
        SCOPED_TRACE(f.key);
        const int index = offeredIndexOf(f.card);
        ASSERT_GE(index, 0);
        if (!f.operations) {
            // Shown as the item before it, never as itself.
            EXPECT_NE(offeredCard(index), f.card);
            continue;
        }
        ++seen;
        EXPECT_STREQ(offered[size_t(index)].caption, f.caption);
        EXPECT_EQ(offeredCard(index), f.card);
    }
    EXPECT_EQ(seen, offered.size());
    const auto pastTheEnd = int32_t(cardFamilies().size());
    EXPECT_EQ(offeredIndexOf(pastTheEnd), int(offered.size()) - 1);
    EXPECT_EQ(offeredIndexOf(INT32_MAX), int(offered.size()) - 1);
    for (int32_t card : {-1, INT32_MIN}) EXPECT_EQ(offeredIndexOf(card), -1);
    for (int index : {-1, int(offered.size()), INT32_MAX}) EXPECT_EQ(offeredCard(index), -1);
}

}  // namespace
#ifndef _WIN32  // the sources are read where they were built
// The family table is the one list of families: every document that names the families names
// each ISA family of the table, by its caption (the README, the package, man kelvari) and by
// its kelvarictl key (the README, man kelvarictl). A family added to the table and not to
// them fails here.
TEST(CardFamilies, TheDocumentsNameEveryFamilyOfTheTable) {
    const auto text = [](const std::string& file) {
        std::ifstream in(std::string(KELVARI_SOURCE_DIR) + "/" + file);
        std::stringstream all;
        all << in.rdbuf();
        // Roff's escaped hyphens, and line breaks and runs of spaces as one space.
        std::string joined;
        const std::string raw = all.str();
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '-') continue;
            const bool space = raw[i] == ' ' || raw[i] == '\n' || raw[i] == '\t';
            if (space && !joined.empty() && joined.back() == ' ') continue;
            joined += space ? ' ' : raw[i];
        }
        return joined;
    };
    const std::string readme = text("README.md"), package = text("cmake/install.cmake"),
                      kelvari = text("data/man/kelvari.1"),
                      kelvarictl = text("data/man/kelvarictl.1");
    ASSERT_FALSE(readme.empty() || package.empty() || kelvari.empty() || kelvarictl.empty());
    for (const CardFamily& f : cardFamilies()) {
        if (f.reach != CardReach::Ports) continue;
        std::string caption = f.caption;
        if (const size_t note = caption.find(" ("); note != std::string::npos) caption.resize(note);
        EXPECT_NE(readme.find(caption), std::string::npos) << caption << " in README.md";
        EXPECT_NE(package.find(caption), std::string::npos) << caption << " in the package";
        EXPECT_NE(kelvari.find(caption), std::string::npos) << caption << " in kelvari.1";
        EXPECT_NE(readme.find(f.key), std::string::npos) << f.key << " in README.md";
        EXPECT_NE(kelvarictl.find(f.key), std::string::npos) << f.key << " in kelvarictl.1";
    }
}
#endif

}  // namespace kelvari
