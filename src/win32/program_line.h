#pragma once
// The Windows program's command line: the Linux program's options and commands, less what
// needs sound (recording), a radio device (finding stations, the region, the sensitivity) or
// Qt; and its usage, which lists only what it takes.
#include <string>
#include <vector>

#include "core/command_line.h"

namespace kelvari::win32 {

const std::string& windowsUsage();

// args without the program's name; relative station files are made absolute against cwd, as
// the running program has a folder of its own. Returns an error text for the user (exit
// status 2), or empty.
std::string parseWindowsLine(std::vector<std::string>& args, const std::string& cwd,
                             ProgramLine& line);
// A line a later start handed over, read again by the running program.
std::string parseHandedLine(const std::vector<std::string>& args, ProgramLine& line);

}  // namespace kelvari::win32
