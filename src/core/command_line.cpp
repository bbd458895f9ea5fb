/*
 * Turns the program's arguments into a ProgramLine: switches for this start, and a list of remote
 * commands in the order given. readProgramLine is the way in from main's arguments; it first makes
 * station file names absolute, then parses, and prints the usage for help or after an error.
 * parseProgramLine stops at the first bad argument and returns its reason as text, empty meaning
 * success. Options that modify a command, --fade and --fill, are held back until every argument is
 * read, so they may stand before or after it.
 */
#include "core/command_line.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

#include "core/band.h"
#include "core/sleep_timer.h"
#include "core/tuning.h"
#include "drivers/station_test.h"

namespace kelvari {

// Printed to stdout for --help and to stderr after an error. The limits and defaults are written
// out as plain text here and in the parser's messages, so a changed constant such as kMaxAlarms
// needs both edited.
const char* const kProgramUsage =
    "Usage: kelvari [--simulate] [--port-log FILE] [COMMAND...]\n"
    "\n"
    "  --simulate        drive the built-in simulated card, never the real ports\n"
    "  --port-log FILE   write every port access to FILE, one line each\n"
    "  -h, --help        show this text\n"
    "\n"
    "Commands for the running Kelvari (it is started once; a second start shows its window):\n"
    "  --mute, --unmute, --toggle-mute\n"
    "  --next, --previous  the next or previous stored station\n"
    "  --station N       the stored station in slot N (1 to 20)\n"
    "  --tune MHZ        move the dial to MHZ, such as 101.7 (87.5 to 108, or the region's\n"
    "                    band on a radio device)\n"
    "  --volume N        the volume slider to N (0 to 15)\n"
    "  --record[=FORMAT], --stop-recording  record the radio's sound into the music folder\n"
    "                    (as flac, wav, ogg, mp3 or opus; the Sound panel's choice if none),\n"
    "                    or stop\n"
    "  --sleep MINUTES   mute after MINUTES (0 turns the sleep timer off; at most 1440)\n"
    "  --alarm ALARM     wake to the radio; ALARM is HH:MM[,DAYS][,STATION][,VOLUME][,FADE]:\n"
    "                    DAYS once (the default), daily, weekdays, weekend, mon+wed, mon-fri\n"
    "                    or a date (2027-01-04); STATION a slot (1 to 20) or MHz (101.7), else\n"
    "                    what is tuned; VOLUME 1 to 15, reached from 0 over FADE seconds (30)\n"
    "  --alarms          list the alarms with their numbers\n"
    "  --no-alarm N      remove alarm N\n"
    "  --record-at REC   record on a timer; REC is HH:MM[,DAYS][,STATION][,MINUTES][,MODE]:\n"
    "                    DAYS and STATION as for --alarm, MINUTES 1 to 1440 (60), MODE heard\n"
    "                    (the default) or muted (recorded with the speaker off); one that\n"
    "                    would overlap another is refused, one due while a recording runs waits\n"
    "  --recordings      list the timed recordings with their numbers\n"
    "  --no-recording N  remove timed recording N\n"
    "  --wake            play now as an alarm does: unmuted, the volume from 0 up to the\n"
    "                    slider's over --fade SECONDS (30 unless given), the sleep timer off\n"
    "  --fade SECONDS    see --wake (0 to 3600)\n"
    "  --record-for MINUTES  record for MINUTES (1 to 1440), then stop; --station N before\n"
    "                    it records that station\n"
    "  --export-stations FILE  write the stored stations to FILE as CSV\n"
    "                    (slot,name,frequency_mhz,stereo)\n"
    "  --import-stations FILE  replace the stations by those of FILE (such a CSV or a\n"
    "                    registry export); with --fill, put them into the free slots instead\n"
    "  --fill            see --import-stations\n"
    "  --find-stations[=replace]  find every station of the band on the radio device and\n"
    "                    put them into the free preset slots (replace: into every slot)\n"
    "  --region REGION   the band a radio device's seek and find-all cover: europe,\n"
    "                    americas, japan, oirt or wide (with its de-emphasis)\n"
    "  --sensitivity N   how strong a station must be on a radio device, 5 to 95 percent\n"
    "  --quit            end it as its Exit item does\n"
    "With no Kelvari running a command exits with status 1; --wake and --record-for start one.\n";

namespace {

// Qt's options that take the next argument as their value.
bool takesQtValue(const std::string& option) {
    // clang-format off
    static const char* const names[] = {
        "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
        "-qwindowicon", "-qwindowtitle", "-session", "-display", "-geometry", "-style",
        "-stylesheet", "-name", "-title"};
    // clang-format on
    for (const char* name : names)
        if (option == name) return true;
    // The value after an option missing from the list is read as an argument of its own and
    // refused as unexpected. The joined form "-style=NAME" matches no name here, which is right,
    // as it takes no further argument.
    return false;
}

// Accepts the whole text or nothing: from_chars takes no leading space or plus sign, reports an
// overflow through ec, and leaves stop short of the end for "12x". Both limits are inclusive.
std::optional<int32_t> parseWhole(const std::string& text, int32_t low, int32_t high) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || stop != end || value < low || value > high)
        return std::nullopt;
    // Callers can use the number without a range check of their own.
    return value;
}

}  // namespace

// Works in whole kilohertz, so no binary fraction can shift the result: "101.7" splits into 101
// and "7", the fraction is padded to "700", and 101000 + 700 kHz becomes 101700000 Hz. lowestHz is
// the caller's lower limit; the upper one is the top of the dial.
std::optional<uint32_t> parseMegahertz(const std::string& text, uint32_t lowestHz) {
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    // A number is needed on both sides of a point, so ".5" and "101." are refused. More than three
    // decimals would be finer than a kilohertz and are refused, not rounded.
    if (whole.empty() || fraction.size() > 3 || (point != std::string::npos && fraction.empty()))
        return std::nullopt;
    // Also catches a second point, which ends up in the fraction, and a sign. After this
    // std::stoul cannot meet text it would throw on.
    for (char c : whole + fraction)
        if (c < '0' || c > '9') return std::nullopt;
    // Three digits keep std::stoul in range and the sum at 999999 kHz or less, well inside 32
    // bits.
    if (whole.size() > 3) return std::nullopt;
    fraction.resize(3, '0');
    const uint32_t khz = uint32_t(std::stoul(whole)) * 1000u + uint32_t(std::stoul(fraction));
    if (khz < lowestHz / 1000u || khz > uint32_t(kDialBaseKhz + kDialMax)) return std::nullopt;
    return khz * 1000u;
}

// Returns an empty string on success. On an error, line still holds what was read before the bad
// argument, so a caller must not act on it then.
std::string parseProgramLine(const std::vector<std::string>& args, ProgramLine& line) {
    using Kind = RemoteCommand::Kind;
    bool fill = false;
    std::optional<int32_t> fade;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // --name VALUE or --name=VALUE; false when arg is not that option.
        std::string value;
        // True means that arg is this option, even when its value is missing; each branch must
        // therefore look at error before value. An empty value from "--name=" sets no error, and
        // it is left to the branch to refuse it. Comparing with the "=" attached keeps
        // "--record-for=5" from matching a shorter name.
        auto valued = [&](const std::string& name, std::string& error) {
            if (arg == name) {
                if (i + 1 >= args.size()) {
                    error = name + " needs a value";
                    return true;
                }
                // The next argument is taken whatever it looks like, so "--port-log --mute" logs
                // to a file called "--mute". Moving i here keeps the loop from reading the value
                // again; arg still refers to the option's name.
                value = args[++i];
                return true;
            }
            if (arg.rfind(name + "=", 0) == 0) {
                value = arg.substr(name.size() + 1);
                return true;
            }
            return false;
        };
        std::string error;
        if (arg == "--simulate") {
            line.simulate = true;
        } else if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (valued("--port-log", error)) {
            if (!error.empty()) return "--port-log needs a file name";
            if (value.empty()) return "--port-log needs a file name";
            line.portLog = value;
        } else if (arg == "--mute") {
            line.commands.push_back({Kind::Mute});
        } else if (arg == "--unmute") {
            line.commands.push_back({Kind::Unmute});
        } else if (arg == "--toggle-mute") {
            line.commands.push_back({Kind::ToggleMute});
        } else if (arg == "--next") {
            line.commands.push_back({Kind::Next});
        } else if (arg == "--previous") {
            line.commands.push_back({Kind::Previous});
        } else if (arg == "--quit") {
            line.commands.push_back({Kind::Quit});
        } else if (arg == "--record") {
            line.commands.push_back({Kind::Record});
        } else if (arg.rfind("--record=", 0) == 0) {
            // The format must be joined by "=", and 9 is the length of "--record=". In "--record
            // flac" the second word is refused as an unexpected argument, since a bare --record is
            // complete by itself.
            value = arg.substr(9);
            const auto format = soundFileFormatNamed(value);
            if (!format)
                return "--record records as flac, wav, ogg, mp3 or opus, not '" + value + "'";
            line.commands.push_back({Kind::Record, 0, 0, format});
        } else if (valued("--region", error)) {
            if (!error.empty()) return error;
            const auto region = regionFromKey(value);
            if (!region) return "--region must be " + regionChoices() + ", not '" + value + "'";
            // The region travels as its enumerator's number, Japan as 2, so the order of the enum
            // is part of the command's meaning.
            line.commands.push_back({Kind::Region, int32_t(*region)});
        } else if (valued("--sensitivity", error)) {
            if (!error.empty()) return error;
            const auto percent =
                parseWhole(value, StationTest::kMinSensitivity, StationTest::kMaxSensitivity);
            if (!percent) return "--sensitivity needs a percent from 5 to 95, not '" + value + "'";
            line.commands.push_back({Kind::Sensitivity, *percent});
        } else if (arg == "--find-stations") {
            line.commands.push_back({Kind::FindStations});
        } else if (arg == "--find-stations=replace") {
            // The number 1 stands for replace. This exact match has to come before the prefix test
            // below, which refuses every other value.
            line.commands.push_back({Kind::FindStations, 1});
        } else if (arg.rfind("--find-stations=", 0) == 0) {
            return "--find-stations takes only =replace, not '" + arg.substr(16) + "'";
        } else if (arg == "--stop-recording") {
            line.commands.push_back({Kind::StopRecording});
        } else if (valued("--sleep", error)) {
            if (!error.empty()) return error;
            const auto minutes = parseWhole(value, 0, SleepTimer::kMaxMinutes);
            if (!minutes) return "--sleep needs minutes from 0 (off) to 1440, not '" + value + "'";
            line.commands.push_back({Kind::Sleep, *minutes});
        } else if (valued("--alarm", error)) {
            if (!error.empty()) return error;
            std::string why;
            const auto alarm = parseAlarm(value, why);
            if (!alarm) return "--alarm: " + why;
            // The alarm is checked here but not scheduled: a once alarm given without a date is
            // still undated in the command, and AlarmSchedule::add picks its day.
            RemoteCommand command{Kind::Alarm};
            command.alarm = alarm;
            line.commands.push_back(command);
        } else if (valued("--record-at", error)) {
            if (!error.empty()) return error;
            std::string why;
            const auto timed = parseTimedRecording(value, why);
            if (!timed) return "--record-at: " + why;
            RemoteCommand command{Kind::RecordAt};
            command.timed = timed;
            line.commands.push_back(command);
        } else if (arg == "--recordings") {
            line.commands.push_back({Kind::ListTimedRecordings});
        } else if (valued("--no-recording", error)) {
            if (!error.empty()) return error;
            const auto number = parseWhole(value, 1, kMaxTimedRecordings);
            if (!number)
                return "--no-recording needs a recording number from 1 to 20, not '" + value + "'";
            line.commands.push_back({Kind::RemoveTimedRecording, *number});
        } else if (valued("--export-stations", error) || valued("--import-stations", error)) {
            if (!error.empty()) return error;
            // valued may have moved i on to the file name, but arg still refers to the option, so
            // its prefix tells which of the two matched.
            const bool exporting = arg.rfind("--export", 0) == 0;
            if (value.empty())
                return std::string(exporting ? "--export-stations" : "--import-stations") +
                       " needs a file name";
            RemoteCommand command{exporting ? Kind::ExportStations : Kind::ImportStations};
            command.path = value;
            line.commands.push_back(command);
        } else if (arg == "--wake") {
            // Starts with the default fade, which the pass after the loop overwrites if --fade was
            // given.
            line.commands.push_back({Kind::Wake, kDefaultFadeSeconds});
        } else if (valued("--fade", error)) {
            if (!error.empty()) return error;
            const auto seconds = parseWhole(value, 0, kMaxFadeSeconds);
            if (!seconds) return "--fade needs seconds from 0 to 3600, not '" + value + "'";
            // Kept aside because --wake may come later on the line. Given twice, the last --fade
            // counts.
            fade = *seconds;
        } else if (valued("--record-for", error)) {
            if (!error.empty()) return error;
            const auto minutes = parseWhole(value, 1, SleepTimer::kMaxMinutes);
            if (!minutes) return "--record-for needs minutes from 1 to 1440, not '" + value + "'";
            line.commands.push_back({Kind::RecordFor, *minutes});
        } else if (arg == "--fill") {
            fill = true;
        } else if (arg == "--alarms") {
            line.commands.push_back({Kind::ListAlarms});
        } else if (valued("--no-alarm", error)) {
            if (!error.empty()) return error;
            const auto number = parseWhole(value, 1, kMaxAlarms);
            if (!number)
                return "--no-alarm needs an alarm number from 1 to 20, not '" + value + "'";
            line.commands.push_back({Kind::RemoveAlarm, *number});
        } else if (valued("--station", error)) {
            if (!error.empty()) return error;
            const auto slot = parseWhole(value, 1, 20);
            if (!slot) return "--station needs a station number from 1 to 20, not '" + value + "'";
            line.commands.push_back({Kind::Station, *slot});
        } else if (valued("--volume", error)) {
            if (!error.empty()) return error;
            const auto position = parseWhole(value, 0, kVolumePositions);
            if (!position) return "--volume needs a level from 0 to 15, not '" + value + "'";
            line.commands.push_back({Kind::Volume, *position});
        } else if (valued("--tune", error)) {
            if (!error.empty()) return error;
            // A radio device's dial may reach down to the OIRT band; the program says when the
            // dial in use does not.
            const auto frequency = parseMegahertz(value, kLowestBandHz);
            if (!frequency)
                return "--tune needs a frequency in MHz from 65.8 to 108, such as 101.7, not '" +
                       value + "'";
            // The frequency has its own field after the number, which stays 0 for this command.
            line.commands.push_back({Kind::Tune, 0, *frequency});
        } else if (arg.rfind("--", 0) == 0) {
            // Has to follow all the known long options and precede the single-dash branch, which
            // would otherwise let a mistyped "--" option through in silence.
            return "unknown option " + arg;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Single-dash options are left for Qt and not checked, apart from noting whether the
            // platform or display was chosen, in either form.
            if (arg == "-platform" || arg == "-display" || arg.rfind("-platform=", 0) == 0 ||
                arg.rfind("-display=", 0) == 0)
                line.platformGiven = true;
            if (takesQtValue(arg)) {
                if (i + 1 >= args.size()) return arg + " needs a value";
                // Steps over the option's value; without this the "offscreen" of "-platform
                // offscreen" would end as an unexpected argument.
                ++i;
            }
        } else {
            return "unexpected argument '" + arg + "'";
        }
    }
    // "--fade 10 --wake" and "--wake --fade 10" both end with 10 in the wake command. Every --wake
    // on the line gets the same fade, and a --fade with none to apply to is an error.
    if (fade) {
        bool waking = false;
        for (RemoteCommand& c : line.commands)
            if (c.kind == Kind::Wake) {
                c.number = *fade;
                waking = true;
            }
        if (!waking) return "--fade goes with --wake";
    }
    // Works as for --fade: the chained assignment marks each import command and remembers that
    // there was one.
    if (fill) {
        bool importing = false;
        for (RemoteCommand& c : line.commands)
            if (c.kind == Kind::ImportStations) importing = c.fill = true;
        if (!importing) return "--fill goes with --import-stations FILE";
    }
    return {};
}

// One such command is enough, even among others that would not start the program by themselves.
bool startsProgram(const std::vector<RemoteCommand>& commands) {
    for (const RemoteCommand& c : commands)
        if (c.kind == RemoteCommand::Kind::Wake || c.kind == RemoteCommand::Kind::RecordFor)
            return true;
    return false;
}

// Builds arguments that parseProgramLine reads back to the same simulate and portLog settings, the
// log's name and value as two entries. The path is made absolute so that it names the same file
// from another working directory. Help, the commands and the platform flag are not carried over.
std::vector<std::string> programOptionsOf(const ProgramLine& line) {
    std::vector<std::string> options;
    if (line.simulate) options.push_back("--simulate");
    if (line.portLog) {
        std::error_code error;
        options.push_back("--port-log");
        options.push_back(std::filesystem::absolute(*line.portLog, error).string());
    }
    return options;
}

// Rewrites the file names in both spellings and leaves the other arguments as they are. With cwd
// "/data", "--import-stations=a.csv" becomes "--import-stations=/data/a.csv", and "../b.csv"
// becomes "/b.csv". An option standing last without a value is left for parseProgramLine to
// report.
std::vector<std::string> withAbsoluteFiles(std::vector<std::string> args, const std::string& cwd) {
    for (size_t i = 0; i < args.size(); ++i) {
        for (const std::string option : {"--export-stations", "--import-stations"}) {
            std::string* value = nullptr;
            std::string prefix;
            if (args[i] == option && i + 1 < args.size()) {
                // Moves on to the value, so that a file whose name looks like an option is not
                // taken for one.
                value = &args[++i];
            } else if (args[i].rfind(option + "=", 0) == 0) {
                value = &args[i];
                // In the joined form the prefix is cut off before the path is examined and put
                // back in front of the result. In the separate form it is empty and the whole
                // argument is the path.
                prefix = option + "=";
            }
            if (!value) continue;
            const std::filesystem::path file(value->substr(prefix.size()));
            // An empty name must stay empty: joined to cwd it would turn into the directory itself
            // and get past the parser's check for a missing file name. Absolute names are kept as
            // typed.
            if (!file.empty() && file.is_relative())
                *value = prefix + (std::filesystem::path(cwd) / file).lexically_normal().string();
            break;
        }
    }
    return args;
}

// A returned number is the exit status to end with; none means carry on with options filled in.
// argv must hold at least the program's name, since reading starts at argv + 1. commandLine
// receives the arguments with their file names already absolute, and is set even when parsing then
// fails.
std::optional<int> readProgramLine(int argc, char** argv, std::vector<std::string>& commandLine,
                                   ProgramLine& options) {
    // With an error_code, current_path gives an empty path on failure instead of throwing, and
    // relative names then stay relative.
    std::error_code cwdError;
    commandLine = withAbsoluteFiles(std::vector<std::string>(argv + 1, argv + argc),
                                    std::filesystem::current_path(cwdError).string());
    // Errors are looked at before help, so "--help" next to an unknown option ends with status 2
    // and the reason on stderr, not with the plain usage text.
    if (const std::string error = parseProgramLine(commandLine, options); !error.empty()) {
        std::fprintf(stderr, "kelvari: %s\n%s", error.c_str(), kProgramUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kProgramUsage, stdout);
        return 0;
    }
    return std::nullopt;
}

}  // namespace kelvari
