#pragma once
// The program's boxes. Every text is shown as plain text: names and paths come from the user.
#include <string>

namespace kelvari {

// The port-access message: OK only, no icon.
void showAccessMessage(const std::string& title, const std::string& text);
// The toolkit's error box, for store errors in handlers and at start-up.
void showErrorBox(const std::string& title, const std::string& text);

// Gives the program's windows its icon; called before the first of them is shown, so a run
// that stays in the tray never draws it.
void useApplicationIcon();

inline constexpr const char* kErrorBoxTitle = "Kelvari";

}  // namespace kelvari
