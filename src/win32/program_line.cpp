#include "win32/program_line.h"

#include <sstream>

namespace kelvari::win32 {
namespace {

using Kind = RemoteCommand::Kind;

constexpr const char* kNoSound = "Kelvari has no sound there";
constexpr const char* kDeviceOnly = "it is for a radio device, which Windows has not";

// The commands the Windows program has not, with why.
struct Refused {
    Kind kind;
    const char* option;
    const char* why;
};
constexpr Refused kRefused[] = {
    {Kind::Record, "--record", kNoSound},
    {Kind::StopRecording, "--stop-recording", kNoSound},
    {Kind::RecordFor, "--record-for", kNoSound},
    {Kind::FindStations, "--find-stations", kDeviceOnly},
    {Kind::Region, "--region", kDeviceOnly},
    {Kind::Sensitivity, "--sensitivity", kDeviceOnly},
};

bool refusedOption(const std::string& option) {
    for (const Refused& r : kRefused)
        if (option == r.option) return true;
    return false;
}

std::string refusal(const std::vector<std::string>& args, const ProgramLine& line) {
    // Single-dash options other than -h are Qt's, which this program does not use.
    for (const std::string& arg : args)
        if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-' && arg != "-h")
            return "unknown option " + arg;
    for (const RemoteCommand& c : line.commands)
        for (const Refused& r : kRefused)
            if (c.kind == r.kind)
                return std::string(r.option) + " is not available on Windows: " + r.why;
    return {};
}

}  // namespace

const std::string& windowsUsage() {
    // The Linux program's text less the entries of what is refused here; a continuation line
    // of an entry is indented past its option.
    static const std::string usage = [] {
        std::istringstream lines(kProgramUsage);
        std::string text, line;
        bool dropping = false;
        while (std::getline(lines, line)) {
            if (line.rfind("  --", 0) == 0)
                dropping = refusedOption(line.substr(2, line.find_first_of(" [=,", 2) - 2));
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
    if (std::string error = parseProgramLine(args, line); !error.empty()) return error;
    return refusal(args, line);
}

}  // namespace kelvari::win32
