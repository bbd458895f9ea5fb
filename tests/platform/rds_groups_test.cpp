// The texts of RDS from whole groups: whole radio texts only, the A/B flag, stable and
// scrolling names, RadioText+ and characters that are not text.
#include "platform/radio_device/rds_groups.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvari {
namespace {

uint16_t word(const std::string& s, size_t at) {
    return uint16_t((uint8_t(s[at]) << 8) | uint8_t(s[at + 1]));
}

void sendName(RdsTexts& t, std::string ps) {
    ps.resize(8, ' ');
    for (int seg = 0; seg < 4; ++seg) t.add({0, false, uint8_t(seg), 0xE0CD, word(ps, seg * 2)});
}

// A radio text in 2A groups with the A/B flag; `segments` of them (all when -1).
void sendText(RdsTexts& t, std::string rt, bool flag, int segments = -1) {
    if (rt.size() < 64) rt += '\r';
    while (rt.size() % 4) rt += ' ';
    const int count = segments < 0 ? int(rt.size() / 4) : segments;
    for (int seg = 0; seg < count; ++seg)
        t.add(
            {2, false, uint8_t((flag ? 0x10 : 0) | seg), word(rt, seg * 4), word(rt, seg * 4 + 2)});
}

TEST(RdsTexts, ShowsOnlyWholeTextsAndTheFlagStartsTheNextAfresh) {
    RdsTexts t;
    sendText(t, "The Radio Data System can switch its text", false, 5);
    EXPECT_FALSE(t.radioText()) << "half a text is no text";
    sendText(t, "The Radio Data System can switch its text", false);
    EXPECT_EQ(t.radioText(), "The Radio Data System can switch its text");
    // The next text begins: the old one stays until the new one is whole, never mixed.
    sendText(t, "An example of Radio Text", true, 3);
    EXPECT_EQ(t.radioText(), "The Radio Data System can switch its text");
    sendText(t, "An example of Radio Text", true);
    EXPECT_EQ(t.radioText(), "An example of Radio Text");
    // Two texts sent in turn under one flag (as vivid does, segment by segment): none is
    // whole, so the last whole one stands rather than a mixture.
    for (int round = 0; round < 4; ++round) {
        sendText(t, "First text of two, sent under the same flag!", true, 2);
        sendText(t, "Second text of two, sent under the same flag", true, 2);
    }
    EXPECT_EQ(t.radioText(), "An example of Radio Text");
}

TEST(RdsTexts, AStableNameIsOneThatCameTwiceAndDoesNotScroll) {
    RdsTexts t;
    sendName(t, "KELVARI");
    EXPECT_EQ(t.serviceName(), "KELVARI ");
    EXPECT_FALSE(t.stableServiceName()) << "once is not yet stable";
    sendName(t, "KELVARI");
    EXPECT_EQ(t.stableServiceName(), "KELVARI ");
    // A station scrolling its text through the name: shown as it comes, never kept.
    RdsTexts scrolling;
    for (const char* part : {"Now on", "Now on", "Kelvari", "Kelvari", "FM: jazz", "FM: jazz"}) {
        sendName(scrolling, part);
        EXPECT_EQ(scrolling.serviceName()->substr(0, std::string(part).size()), part);
    }
    EXPECT_TRUE(scrolling.serviceNameScrolls());
    EXPECT_FALSE(scrolling.stableServiceName());
    // Segments alone make no name.
    RdsTexts partial;
    partial.add({0, false, 0, 0, word("KE", 0)});
    partial.add({0, false, 3, 0, word("RI", 0)});
    EXPECT_FALSE(partial.serviceName());
}

TEST(RdsTexts, RadioTextPlusGivesArtistAndTitleOfTheWholeText) {
    RdsTexts t;
    t.announce(RdsTexts::kRadioTextPlus, 11, false);
    sendText(t, "Now: Miles Davis - So What", false);
    // Title (1) at 19, 7 long; artist (4) at 5, 11 long; item running (0x08), lengths minus one.
    const int type1 = 1, start1 = 19, length1 = 6, type2 = 4, start2 = 5, length2 = 10;
    const uint8_t b = uint8_t(0x08 | (type1 >> 3));
    const uint16_t c =
        uint16_t(((type1 & 7) << 13) | (start1 << 7) | (length1 << 1) | (type2 >> 5));
    const uint16_t d = uint16_t(((type2 & 0x1F) << 11) | (start2 << 5) | length2);
    t.add({11, false, b, c, d});
    EXPECT_EQ(t.title(), "So What");
    EXPECT_EQ(t.artist(), "Miles Davis");
    // Not announced for this group type: nothing.
    RdsTexts other;
    sendText(other, "Now: Miles Davis - So What", false);
    other.add({11, false, b, c, d});
    EXPECT_FALSE(other.title());
    // A new text drops the old tags.
    sendText(t, "Traffic news at the hour", true);
    EXPECT_FALSE(t.title());
}

TEST(RdsTexts, CharactersBecomeUtf8AndControlCodesAreDropped) {
    EXPECT_EQ(rdsText("Caf\x82", 4), "Café");
    EXPECT_EQ(rdsText("M\x99nchen", 7), "München");
    EXPECT_EQ(rdsText("a\x01\x1b"
                      "b\x7f",
                      5),
              "ab");
    EXPECT_EQ(rdsText("\xff\xa5x", 3), "x") << "codes with no letter here are left out";
    RdsTexts t;
    sendName(t,
             "R\x01"
             "ADIO\x1f");
    EXPECT_EQ(t.serviceName(), "RADIO ");
}

}  // namespace
}  // namespace kelvari
