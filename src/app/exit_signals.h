#pragma once
// SIGTERM, SIGINT and SIGHUP end the program the way the exit item does. The handler only
// writes a byte to a pipe; the event loop reads it and runs the exit path.
#include <functional>

class QObject;

namespace kelvari {

// First thing in main, before any thread starts. Signals caught before the watch exists wait
// in the pipe.
void installExitSignals();

// Once the window exists: onExit runs in the event loop for each signal caught.
void watchExitSignals(QObject* parent, std::function<void()> onExit);

}  // namespace kelvari
