#pragma once
// The tray hint's text: the station's name, then what a radio device adds (the RDS service name
// or the device's message), then a recording's line, the sleep timer's time left and an alarm's
// note, each on a line of its own. Remembers what
// it last showed, so the desktop gets a new text only when there is one.
#include <cstdint>
#include <optional>
#include <string>

namespace kelvari {

// What the hint is made of at one moment.
struct HintFacts {
    std::string stationName;  // the station chosen, as its item names it (may be empty)
    // The Linux radio device family: whether the dial stands on the station chosen, the
    // frequency heard, the device's message (empty while it works) and the RDS service name.
    bool deviceChosen = false;
    bool onChosenStation = true;
    uint32_t frequency = 0;
    std::string deviceError;
    std::string serviceName;
    std::string radioText;  // on a line of its own, cut to what the hint has room for
    std::string recording;  // the recording's line (empty: none runs)
    std::string sleepLeft;  // the sleep timer's line (empty: none runs)
    std::string alarmNote;  // what an alarm had to say ("Alarm 07:00 missed (...)"), or empty
};

// The longest hint (in bytes) the tray icons of the desktops show whole.
inline constexpr size_t kHintLength = 127;

// The text for `facts`, as the tray shows it.
std::string trayHintText(const HintFacts& facts);

class TrayHint {
  public:
    // The text to show now, or none when the desktop shows it already. A hint that is the
    // station's own name is shown again each time (the station was chosen again).
    std::optional<std::string> update(const HintFacts& facts);
    const std::string& shown() const { return shown_; }
    // The sleep timer's line as the last update had it: a new one means a new hint.
    const std::string& sleepLeft() const { return sleepLeft_; }

  private:
    std::string shown_;
    std::string sleepLeft_;
};

}  // namespace kelvari
