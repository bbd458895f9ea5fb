#pragma once
// The program's boxes. Every text is shown as plain text: names and paths come from the user.
#include <string>

namespace kelvari {

// The port-access message: OK only, no icon.
void showAccessMessage(const std::string& title, const std::string& text);
// The toolkit's error box, waiting for OK: at start-up, before the program ends.
void showErrorBox(const std::string& title, const std::string& text);
// The same box, left open while the program goes on: for errors in handlers, which may run
// inside a player's bus call or a second start's command, and must answer it.
void showErrorBoxWithoutWaiting(const std::string& title, const std::string& text);
// A warning that may come at any time (a receiver unplugged, a full disk), left open likewise.
void showWarningWithoutWaiting(const std::string& title, const std::string& text);

// A note the user asked for (what a search found), left open likewise.
void showInformationWithoutWaiting(const std::string& title, const std::string& text);

// Gives the program's windows its icon; called before the first of them is shown, so a run
// that stays in the tray never draws it.
void useApplicationIcon();

inline constexpr const char* kErrorBoxTitle = "Kelvari";

}  // namespace kelvari
