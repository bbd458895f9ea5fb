#pragma once
// kelvari's command line: the program's own options, the options left to Qt, and the commands
// for the running program (--mute, --next, --station 3, --tune 101.7, --record, ...). A second
// start hands its whole command line to the running program, which reads it here again.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/alarm_schedule.h"
#include "core/timed_recording.h"
#include "platform/sound/recording_names.h"

namespace kelvari {

struct RemoteCommand {
    enum class Kind {
        Mute,
        Unmute,
        ToggleMute,
        Next,
        Previous,
        Station,
        Tune,
        Volume,
        Quit,
        Record,
        StopRecording,
        Sleep,
        Alarm,
        ListAlarms,
        RemoveAlarm,
        RecordAt,
        ListTimedRecordings,
        RemoveTimedRecording,
        ExportStations,
        ImportStations,
        Wake,
        RecordFor,
        FindStations,
        Region,
        Sensitivity
    };
    Kind kind;
    // Station: the slot; Volume: the position; Sleep, RecordFor: the minutes; RemoveAlarm,
    // RemoveTimedRecording: its number; Wake: the fade-in's seconds;
    // FindStations: 1 to replace the named slots too; Region: its number (core/band.h);
    // Sensitivity: the percent
    int32_t number = 0;
    uint32_t frequency = 0;                   // Tune, in Hz
    std::optional<SoundFileFormat> format{};  // Record: the file's, when not the chosen one
    std::optional<kelvari::Alarm> alarm{};
    std::optional<TimedRecording> timed{};  // RecordAt
    std::string path{};                     // ExportStations, ImportStations: the file, absolute
    bool fill = false;  // ImportStations: into the free slots instead of replacing
    bool operator==(const RemoteCommand&) const = default;
};

struct ProgramLine {
    bool simulate = false;
    std::optional<std::string> portLog;
    bool help = false;
    bool platformGiven = false;  // -platform or -display for Qt
    // In the order given; none: start, or show the running program's window.
    std::vector<RemoteCommand> commands;
};

// args without the program name. Returns an error text for the user (exit status 2), or empty.
std::string parseProgramLine(const std::vector<std::string>& args, ProgramLine& line);

// Commands a user's timer runs (--wake, --record-for): they start a program when none runs.
bool startsProgram(const std::vector<RemoteCommand>& commands);
// The program's own options of a line, for a program started for it (--simulate, --port-log).
std::vector<std::string> programOptionsOf(const ProgramLine& line);

// The command line with the files of --export-stations and --import-stations made absolute
// against cwd: the running program that gets it has a folder of its own.
std::vector<std::string> withAbsoluteFiles(std::vector<std::string> args, const std::string& cwd);

// "101.7" (MHz, up to three decimals) in Hz, from lowestHz (the ISA cards' 87.5 MHz unless
// given) to 108 MHz; none otherwise.
std::optional<uint32_t> parseMegahertz(const std::string& text, uint32_t lowestHz = 87500000);

extern const char* const kProgramUsage;

// A start's own arguments (argv without the program's name), file names made absolute against
// the working folder for the running program that may get them, then parsed into options. The
// exit status when the start ends here: 2 with why and the usage on stderr, or 0 after --help.
std::optional<int> readProgramLine(int argc, char** argv, std::vector<std::string>& commandLine,
                                   ProgramLine& options);

}  // namespace kelvari
