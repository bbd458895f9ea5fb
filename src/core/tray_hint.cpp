/*
 * Builds the hint from its fixed lines first, then fits the radio text into the bytes left over.
 * TrayHint keeps the last result to tell whether the desktop needs a new one.
 */
#include "core/tray_hint.h"

#include "core/player_control.h"

namespace kelvari {

std::string trayHintText(const HintFacts& facts) {
    std::string hint = facts.stationName;
    if (facts.deviceChosen) {
        // The service name belongs to what is heard: off the station chosen, its frequency.
        if (!facts.onChosenStation) hint = frequencyTitle(facts.frequency);
        const std::string& extra =
            !facts.deviceError.empty() ? facts.deviceError : facts.serviceName;
        if (!extra.empty()) hint = hint.empty() ? extra : hint + " - " + extra;
    }
    std::string after;
    for (const std::string* line : {&facts.recording, &facts.sleepLeft, &facts.alarmNote})
        if (!line->empty()) after += "\n" + *line;
    // The radio text takes the room the other lines leave, cut at a whole character.
    if (facts.deviceChosen && facts.deviceError.empty() && !facts.radioText.empty()) {
        // The 1 is the line break before the radio text.
        const size_t used = hint.size() + after.size() + (hint.empty() ? 0 : 1);
        if (used + 8 <= kHintLength) {
            std::string text = facts.radioText;
            if (text.size() > kHintLength - used) {
                // With 100 bytes used and a text of 40, the cut is at 24 and the dots bring the
                // hint to 127; stepping back off UTF-8 continuation bytes can make it shorter.
                size_t cut = kHintLength - used - 3;
                while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80) --cut;
                text = text.substr(0, cut) + "...";
            }
            hint = hint.empty() ? text : hint + "\n" + text;
        }
    }
    // Each line in `after` starts with a line break, so the first is dropped.
    if (hint.empty() && !after.empty()) return after.substr(1);
    return hint + after;
}

std::optional<std::string> TrayHint::update(const HintFacts& facts) {
    sleepLeft_ = facts.sleepLeft;
    std::string hint = trayHintText(facts);
    if (hint == shown_ && hint != facts.stationName) return std::nullopt;
    shown_ = hint;
    return hint;
}

}  // namespace kelvari
