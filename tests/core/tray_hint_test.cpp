// The tray hint's text from the station, the radio device and the sleep timer, and when the
// desktop gets a new one.
#include "core/tray_hint.h"

#include <gtest/gtest.h>

namespace kelvari {
namespace {

// Facts for a chosen radio device. The frequency is filled in whether or not the device is on the
// station, but the text shows it only when onIt is false.
HintFacts onDevice(std::string station, bool onIt, std::string error, std::string name) {
    HintFacts f;
    f.stationName = std::move(station);
    f.deviceChosen = true;
    f.onChosenStation = onIt;
    f.frequency = 101700000;
    f.deviceError = std::move(error);
    f.serviceName = std::move(name);
    return f;
}

// Each set of facts builds on an earlier one, so a row adds one line or one message to a hint
// already covered. Parts that are empty leave no separator or blank line behind.
TEST(TrayHint, TextFromTheStationTheDeviceAndTheSleepTimer) {
    HintFacts card;
    card.stationName = "Jazz";
    HintFacts sleeping = card;
    sleeping.sleepLeft = "Sleep in 15 min";
    HintFacts onlySleep;
    onlySleep.sleepLeft = "Sleep in 2 min";
    HintFacts deviceAsleep = onDevice("Jazz", true, "", "JAZZ FM");
    deviceAsleep.sleepLeft = "Sleep in 5 min";
    HintFacts missed = sleeping;
    missed.alarmNote = "Alarm 07:00 missed (Mon 2027-01-04)";
    HintFacts onlyMissed;
    onlyMissed.alarmNote = missed.alarmNote;
    HintFacts texting = onDevice("Jazz", true, "", "JAZZ FM");
    texting.radioText = "Miles Davis - So What";
    HintFacts textAsleep = texting;
    textAsleep.sleepLeft = "Sleep in 5 min";
    HintFacts longText = textAsleep;
    // 64 characters of text, one of them two bytes long where the hint has to cut.
    longText.stationName = std::string(40, 'S');
    // The two-byte character is a literal of its own because a hex escape takes in all hex digits
    // that follow, and the a of "abcdef" is one. With 57 bytes before it, it would end at byte 59,
    // one past the 58 that fit; the whole hint then comes to 126 bytes of the 127 allowed.
    longText.radioText = std::string(57, 'r') + "\xc3\xa9" + "abcdef";
    HintFacts textGone = texting;
    // The device's message replaces both the RDS name and the radio text, although the two are
    // still set.
    textGone.deviceError = "/dev/radio0: gone";
    const struct {
        const char* what;
        HintFacts facts;
        std::string hint;
    } cases[] = {
        {"an ISA card: the station's name", card, "Jazz"},
        {"the sleep timer on a line of its own", sleeping, "Jazz\nSleep in 15 min"},
        {"no station: the sleep line alone", onlySleep, "Sleep in 2 min"},
        {"on the station: its name and RDS", onDevice("Jazz", true, "", "JAZZ FM"),
         "Jazz - JAZZ FM"},
        {"off the station: the frequency heard", onDevice("Jazz", false, "", "ROCK"),
         "101.7 MHz - ROCK"},
        {"the device's message before RDS", onDevice("Jazz", true, "/dev/radio0: gone", "JAZZ"),
         "Jazz - /dev/radio0: gone"},
        {"no station name: what the device adds", onDevice("", true, "", "JAZZ"), "JAZZ"},
        {"a device and the sleep timer", deviceAsleep, "Jazz - JAZZ FM\nSleep in 5 min"},
        {"an alarm's note last", missed,
         "Jazz\nSleep in 15 min\nAlarm 07:00 missed (Mon 2027-01-04)"},
        {"an alarm's note alone", onlyMissed, "Alarm 07:00 missed (Mon 2027-01-04)"},
        {"the radio text on a second line", texting, "Jazz - JAZZ FM\nMiles Davis - So What"},
        {"the radio text before the sleep line", textAsleep,
         "Jazz - JAZZ FM\nMiles Davis - So What\nSleep in 5 min"},
        // 40 + 10 + 1 + 15 bytes leave 61 for the text, 58 before the "...", which would split
        // the two-byte character: it goes whole.
        {"the radio text cut to the hint's length", longText,
         std::string(40, 'S') + " - JAZZ FM\n" + std::string(57, 'r') + "...\nSleep in 5 min"},
        {"no radio text under the device's message", textGone, "Jazz - /dev/radio0: gone"},
    };
    for (const auto& c : cases) EXPECT_EQ(trayHintText(c.facts), c.hint) << c.what;
}

// update returns a text when the desktop needs one and nullopt when it does not. With a device
// chosen the same facts twice give nothing the second time; with a station's name and no device
// the text is returned again.
TEST(TrayHint, ANewTextOnlyWhenItChangesButTheStationsNameEachTime) {
    TrayHint hint;
    HintFacts f = onDevice("Jazz", true, "", "JAZZ FM");
    EXPECT_EQ(hint.update(f), "Jazz - JAZZ FM");
    EXPECT_EQ(hint.update(f), std::nullopt) << "the same again: nothing for the desktop";
    f.sleepLeft = "Sleep in 3 min";
    EXPECT_EQ(hint.update(f), "Jazz - JAZZ FM\nSleep in 3 min");
    // The hint keeps the sleep line of the last update, so it can be asked for without the facts.
    EXPECT_EQ(hint.sleepLeft(), "Sleep in 3 min");
    HintFacts card;
    card.stationName = "Jazz";
    EXPECT_EQ(hint.update(card), "Jazz");
    EXPECT_EQ(hint.update(card), "Jazz") << "a station chosen again is shown again";
    // shown gives the last text whether or not it had changed.
    EXPECT_EQ(hint.shown(), "Jazz");
}

}  // namespace
}  // namespace kelvari
