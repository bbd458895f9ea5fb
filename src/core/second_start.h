#pragma once
// A start while a program of ours already runs for the same settings: its command line goes
// to that one, and the answer is printed as the start's own.
#include <optional>
#include <string>
#include <vector>

namespace kelvari {

// Hands the command line over and prints the running program's answer (on stderr for a
// failure); the status to exit with, or none when no program of ours holds the settings.
std::optional<int> handOverToRunning(const std::string& settingsPath,
                                     const std::vector<std::string>& commandLine);

// For a user's timer (--wake, --record-for) when no program runs: starts program (this one,
// in a session of its own, with the program's own options of the command line: --simulate
// starts a simulated one) and hands the command line to it once it answers. The started one
// writes its output to ~/.local/state/kelvari/started.log (XDG_STATE_HOME), never to the
// command's, and what it wrote is shown when it ends at once. The status to exit with, or none
// when it could not be started.
std::optional<int> startAndHandOver(const std::string& settingsPath,
                                    const std::vector<std::string>& commandLine,
                                    const std::string& program,
                                    const std::vector<std::string>& programOptions);

}  // namespace kelvari
