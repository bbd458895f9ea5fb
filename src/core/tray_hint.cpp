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
    for (const std::string* line : {&facts.recording, &facts.sleepLeft, &facts.alarmNote})
        if (!line->empty()) hint = hint.empty() ? *line : hint + "\n" + *line;
    return hint;
}

std::optional<std::string> TrayHint::update(const HintFacts& facts) {
    sleepLeft_ = facts.sleepLeft;
    std::string hint = trayHintText(facts);
    if (hint == shown_ && hint != facts.stationName) return std::nullopt;
    shown_ = hint;
    return hint;
}

}  // namespace kelvari
