#pragma once
// A few questions to sway over its IPC socket ($SWAYSOCK, set for every program sway starts):
// on Wayland a program may neither place its windows nor learn where they are, but sway's
// own IPC does both. Without sway every call answers nothing.
#include <QByteArray>
#include <QPoint>
#include <QString>

class QObject;
#include <functional>
#include <optional>

namespace kelvari {

// Whether sway's IPC is there to ask (sway is the compositor).
bool swayAvailable();
// Runs sway commands (criteria and commands as swaymsg takes them); whether sway did.
bool swayCommand(const QString& command);
// The same, tried again every few milliseconds for up to a second until sway does it: a window
// just shown is matched by the criteria only once sway has mapped it. `done` (if given) runs
// after, with whether sway did; nothing runs once `context` is gone.
void swayCommandOnceMapped(QObject* context, const QString& command,
                           std::function<void(bool)> done = {});
// Where sway shows this process's window of that title, in the desktop's coordinates.
std::optional<QPoint> swayWindowPlace(const QString& title);
// A criteria string for this process's window of that exact title.
QString swayCriteria(const QString& title);

}  // namespace kelvari
