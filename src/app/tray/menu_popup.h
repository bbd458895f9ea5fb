#pragma once
// Pops the drawn menu up at a place on the screen. On X11 a menu goes where it is told. A
// Wayland menu is a popup of one of the program's mapped windows, placed relative to it, and
// no client learns where its windows are: with none shown, Qt would make the menu a window of
// its own (sway tiles it over the screen). There the menu pops up from a one-pixel see-through
// anchor window that sway's IPC moves to the place, when sway is the compositor; where Qt
// still makes the menu a window (no input on the program's windows yet), sway floats it
// without a frame at the place.
#include <QPoint>

class QMenu;

namespace kelvari {

void popUpMenu(QMenu* menu, QPoint globalPos);

// The anchor's and the menu's titles, as sway's criteria find them.
inline constexpr const char* kMenuAnchorTitle = "Kelvari menu anchor";
inline constexpr const char* kMenuTitle = "Kelvari menu";

}  // namespace kelvari
