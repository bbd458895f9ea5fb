#pragma once
// SIGTERM, SIGINT and SIGHUP end the program the way the exit item does. The handler only
// writes a byte to a pipe; the event loop reads it and runs the exit path. A lost display
// (the compositor or the X server gone, as at a logout that takes the display first) takes
// the same path: Qt ends the process right after saying so, so the path runs then.
#include <functional>
#include <string_view>

class QObject;

namespace kelvari {

// First thing in main, before any thread starts. Signals caught before the watch exists wait
// in the pipe.
void installExitSignals();

// Once the window exists: onExit runs in the event loop for each signal caught.
void watchExitSignals(QObject* parent, std::function<void()> onExit);

// Whether one of Qt's messages says the connection to the display broke for good.
bool saysDisplayLost(std::string_view message);

// Once the window exists: when Qt reports the display lost, onExit runs on the event loop's
// thread before the process ends, which it then does with status 0. The window must not be
// touched by then (displayLost() tells).
void watchDisplayLoss(QObject* parent, std::function<void()> onExit);
bool displayLost();

// Once the exit path has run and the settings are written: a display lost from then on (Qt
// tearing down its connection while the compositor goes) ends the process at once instead of
// waiting for an event loop that no longer runs.
void markExitPathDone();

}  // namespace kelvari
