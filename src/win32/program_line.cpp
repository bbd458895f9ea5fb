#include "win32/program_line.h"

#include <algorithm>
#include <iterator>
#include <sstream>

namespace kelvari::win32 {
namespace {

// What the Windows program takes; a command the Linux program has besides is refused here and
// left out of the usage.
constexpr const char* kTaken[] = {
    "-h",         "--help",        "--simulate", "--port-log",        "--mute",
    "--unmute",   "--toggle-mute", "--next",     "--previous",        "--station",
    "--tune",     "--volume",      "--sleep",    "--alarm",           "--alarms",
    "--no-alarm", "--wake",        "--fade",     "--export-stations", "--import-stations",
    "--fill",     "--quit"};
// Those of them that take the next argument as their value.
constexpr const char* kValued[] = {
    "--port-log", "--station",  "--tune", "--volume",          "--sleep",
    "--alarm",    "--no-alarm", "--fade", "--export-stations", "--import-stations"};

template <size_t N>
bool listed(const char* const (&names)[N], const std::string& name) {
    return std::any_of(std::begin(names), std::end(names),
                       [&name](const char* n) { return name == n; });
}

// Why a Linux command is not here.
std::string whyNot(const std::string& option) {
    if (option.rfind("--record", 0) == 0 || option == "--stop-recording" ||
        option == "--no-recording")
        return ": Kelvari has no sound there";
    if (option == "--find-stations" || option == "--region" || option == "--sensitivity")
        return ": it is for a radio device, which Windows has not";
    return "";
}

std::string refusal(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 2 || arg[0] != '-') continue;
        // Single-dash options other than -h are Qt's, which this program does not use.
        if (arg[1] != '-' && arg != "-h") return "unknown option " + arg;
        const std::string name = arg.substr(0, arg.find('='));
        if (!listed(kTaken, name)) return name + " is not available on Windows" + whyNot(name);
        if (name == arg && listed(kValued, name)) ++i;
    }
    return {};
}

}  // namespace

const std::string& windowsUsage() {
    // The Linux program's text less the entries of what is not taken here; a continuation
    // line of an entry is indented past its option.
    static const std::string usage = [] {
        std::istringstream lines(kProgramUsage);
        std::string text, line;
        bool dropping = false;
        while (std::getline(lines, line)) {
            if (line.rfind("  -", 0) == 0 && line.rfind("   ", 0) != 0)
                dropping = !listed(kTaken, line.substr(2, line.find_first_of(" [=,", 2) - 2));
            else if (line.rfind("    ", 0) != 0)
                dropping = false;
            if (dropping) continue;
            // Nothing starts a program on Windows.
            if (const size_t cut = line.find("; --wake and --record-for start one");
                cut != std::string::npos)
                line = line.substr(0, cut) + ".";
            text += line + "\n";
        }
        return text;
    }();
    return usage;
}

std::string parseWindowsLine(std::vector<std::string>& args, const std::string& cwd,
                             ProgramLine& line) {
    args = withAbsoluteFiles(std::move(args), cwd);
    return parseHandedLine(args, line);
}

std::string parseHandedLine(const std::vector<std::string>& args, ProgramLine& line) {
    const std::string error = parseProgramLine(args, line);
    // A Linux command is refused as such, whatever its value.
    if (error.rfind("unknown option", 0) == 0) return error;
    if (std::string refused = refusal(args); !refused.empty()) return refused;
    return error;
}

}  // namespace kelvari::win32
