#pragma once
// The program's boxes. Every text is shown as plain text: names and paths come from the user.
#include <string>

namespace kelvari {

// The port-access message: OK only, no icon.
void showAccessMessage(const std::string& title, const std::string& text);
// The toolkit's error box, for store errors in handlers and at start-up.
void showErrorBox(const std::string& title, const std::string& text);

inline constexpr const char* kErrorBoxTitle = "Kelvari";

}  // namespace kelvari
