#pragma once
// A few questions to sway over its IPC socket ($SWAYSOCK, set for every program sway starts):
// on Wayland a program may neither place its windows nor learn where they are, but sway's
// own IPC does both. Without sway every call answers nothing.
#include <QByteArray>
#include <QPoint>
#include <QString>
#include <optional>

namespace kelvari {

// Whether sway's IPC is there to ask (sway is the compositor).
bool swayAvailable();
// Runs sway commands (criteria and commands as swaymsg takes them); whether sway did.
bool swayCommand(const QString& command);
// Where sway shows this process's window of that title, in the desktop's coordinates.
std::optional<QPoint> swayWindowPlace(const QString& title);
// A criteria string for this process's window of that exact title.
QString swayCriteria(const QString& title);

}  // namespace kelvari
