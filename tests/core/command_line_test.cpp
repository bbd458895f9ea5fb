// kelvari's command line: options, commands for the running program and their values, and
// what the running program does with them.
#include "core/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/player_control.h"

namespace kelvari {
namespace {

using Kind = RemoteCommand::Kind;
using Args = std::vector<std::string>;

// A value may follow as the next argument or after an equals sign. Switches such as --simulate set
// fields of the line, while the commands form one list in the order given, repeats included,
// because the running program carries them out in that order.
TEST(ProgramLine, OptionsAndCommandsInOrder) {
    ProgramLine line;
    // An empty string means the line was accepted; anything else is the text of the refusal.
    ASSERT_EQ(parseProgramLine({"--simulate",
                                "--port-log=/tmp/log",
                                "--unmute",
                                "--station",
                                "3",
                                "--volume=15",
                                "--tune",
                                "101.7",
                                "-platform",
                                "offscreen",
                                "--next",
                                "--previous",
                                "--toggle-mute",
                                "--mute",
                                "--record",
                                "--record=WAV",
                                "--record=ogg",
                                "--record=MP3",
                                "--record=opus",
                                "--quit"},
                               line),
              "");
    EXPECT_TRUE(line.simulate);
    EXPECT_EQ(line.portLog, "/tmp/log");
    // -platform takes offscreen as its value, so that word is not refused as an unexpected
    // argument. The line notes that the option was there and no command comes of it.
    EXPECT_TRUE(line.platformGiven);
    // The fields are the kind, a whole number, a frequency in hertz and a sound format. Tune
    // therefore leaves the number at 0, and a bare --record leaves the format empty, which is
    // different from naming one. Format names are read in either case: WAV and ogg both work.
    const std::vector<RemoteCommand> expected = {{Kind::Unmute},
                                                 {Kind::Station, 3},
                                                 {Kind::Volume, 15},
                                                 {Kind::Tune, 0, 101700000},
                                                 {Kind::Next},
                                                 {Kind::Previous},
                                                 {Kind::ToggleMute},
                                                 {Kind::Mute},
                                                 {Kind::Record},
                                                 {Kind::Record, 0, 0, SoundFileFormat::Wav},
                                                 {Kind::Record, 0, 0, SoundFileFormat::OggVorbis},
                                                 {Kind::Record, 0, 0, SoundFileFormat::Mp3},
                                                 {Kind::Record, 0, 0, SoundFileFormat::OggOpus},
                                                 {Kind::Quit}};
    EXPECT_EQ(line.commands, expected);

    ProgramLine plain;
    ASSERT_EQ(parseProgramLine({}, plain), "");
    // No arguments is a valid line with no commands, which runRemoteCommands takes as a wish to
    // see the window.
    EXPECT_TRUE(plain.commands.empty());
    EXPECT_FALSE(plain.simulate);
}

// Station, alarm and recording numbers start at 1, but volume and sleep accept 0. An argument
// after an option is taken as its value even when it begins with a dash, so --volume -1 is a bad
// level and not an unknown option. An empty value is refused, not read as 0. --fill and --fade are
// refused when the command they belong to is absent.
TEST(ProgramLine, BadValuesAndArgumentsAreRefusedWithWhy) {
    const struct {
        Args args;
        // The whole message is compared. A bad time gives the alarm parser's own words behind the
        // option's name, the same as in the schedule's listing, so a change there shows up here
        // too.
        std::string error;
    } cases[] = {
        {{"--station", "0"}, "--station needs a station number from 1 to 20, not '0'"},
        {{"--station", "21"}, "--station needs a station number from 1 to 20, not '21'"},
        {{"--station=3x"}, "--station needs a station number from 1 to 20, not '3x'"},
        {{"--station"}, "--station needs a value"},
        {{"--volume", "16"}, "--volume needs a level from 0 to 15, not '16'"},
        {{"--volume", "-1"}, "--volume needs a level from 0 to 15, not '-1'"},
        {{"--volume", ""}, "--volume needs a level from 0 to 15, not ''"},
        {{"--tune", "65.7"},
         "--tune needs a frequency in MHz from 65.8 to 108, such as 101.7, not '65.7'"},
        {{"--tune", "108.05"},
         "--tune needs a frequency in MHz from 65.8 to 108, such as 101.7, not '108.05'"},
        {{"--tune", "abc"},
         "--tune needs a frequency in MHz from 65.8 to 108, such as 101.7, not 'abc'"},
        {{"--tune"}, "--tune needs a value"},
        {{"--sleep", "-5"}, "--sleep needs minutes from 0 (off) to 1440, not '-5'"},
        {{"--sleep", "1441"}, "--sleep needs minutes from 0 (off) to 1440, not '1441'"},
        {{"--sleep"}, "--sleep needs a value"},
        {{"--alarm", "25:00"}, "--alarm: '25:00' is not a time of day from 00:00 to 23:59"},
        {{"--alarm=07:00,,21"},
         "--alarm: the alarm's station is a slot from 1 to 20 or a frequency such as 101.7, not "
         "'21'"},
        {{"--alarm"}, "--alarm needs a value"},
        {{"--no-alarm", "0"}, "--no-alarm needs an alarm number from 1 to 20, not '0'"},
        {{"--export-stations"}, "--export-stations needs a value"},
        {{"--import-stations="}, "--import-stations needs a file name"},
        {{"--fill"}, "--fill goes with --import-stations FILE"},
        {{"--fade", "10"}, "--fade goes with --wake"},
        {{"--wake", "--fade", "3601"}, "--fade needs seconds from 0 to 3600, not '3601'"},
        {{"--record-for", "0"}, "--record-for needs minutes from 1 to 1440, not '0'"},
        {{"--no-alarm", "21"}, "--no-alarm needs an alarm number from 1 to 20, not '21'"},
        {{"--record-at", "24:00"}, "--record-at: '24:00' is not a time of day from 00:00 to 23:59"},
        {{"--record-at=07:00,,0.5"},
         "--record-at: the recording's station 0.5 is not a frequency from 65.8 to 108 MHz"},
        {{"--record-at=07:00,,,0"},
         "--record-at: the recording's length is 1 to 1440 minutes, not '0'"},
        {{"--record-at=07:00,,,1441"},
         "--record-at: the recording's length is 1 to 1440 minutes, not '1441'"},
        {{"--record-at=07:00,daily,3,30,silent"},
         "--record-at: a recording is heard or muted, not 'silent'"},
        {{"--record-at=07:00,daily,3,30,muted,x"},
         "--record-at: a timed recording is HH:MM[,DAYS][,STATION][,MINUTES][,heard|muted], "
         "not '07:00,daily,3,30,muted,x'"},
        {{"--record-at"}, "--record-at needs a value"},
        {{"--no-recording", "0"}, "--no-recording needs a recording number from 1 to 20, not '0'"},
        {{"--port-log"}, "--port-log needs a file name"},
        {{"--port-log="}, "--port-log needs a file name"},
        {{"--record=aac"}, "--record records as flac, wav, ogg, mp3 or opus, not 'aac'"},
        {{"--record="}, "--record records as flac, wav, ogg, mp3 or opus, not ''"},
        {{"--mutes"}, "unknown option --mutes"},
        {{"next"}, "unexpected argument 'next'"},
        {{"-platform"}, "-platform needs a value"},
    };
    for (const auto& c : cases) {
        ProgramLine line;
        EXPECT_EQ(parseProgramLine(c.args, line), c.error) << c.args[0];
    }
}

// Text becomes hertz without rounding, so the fraction has at most three digits: 99.125 is
// 99,125,000 Hz and 99.1234 is refused. Signs, exponents, a comma, a leading zero and a point with
// digits on one side alone are refused as well. 4294967.295 MHz is 4,294,967,295 kHz, the largest
// 32-bit number, and would overflow as hertz; it has to be refused, not wrapped round.
TEST(ProgramLine, MegahertzAreReadExactly) {
    const struct {
        std::string text;
        std::optional<uint32_t> hz;
    } cases[] = {
        {"101.7", 101700000}, {"87.5", 87500000},  {"108", 108000000}, {"108.000", 108000000},
        {"99.125", 99125000}, {"100", 100000000},  {"99.1234", {}},    {"101.", {}},
        {".5", {}},           {"1e2", {}},         {"101,7", {}},      {"+101.7", {}},
        {"0101.7", {}},       {"4294967.295", {}}, {"87.499", {}},     {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseMegahertz(c.text), c.hz) << c.text;
    // --tune's, down to the lowest band a radio device's dial covers.
    EXPECT_EQ(parseMegahertz("65.8", kLowestBandHz), 65800000u);
    EXPECT_EQ(parseMegahertz("76.5", kLowestBandHz), 76500000u);
    // One kilohertz below the floor is refused; without the second argument the floor is 87.5 MHz,
    // as 87.499 in the table shows.
    EXPECT_EQ(parseMegahertz("65.799", kLowestBandHz), std::nullopt);
}

// Trailing zeros are dropped down to the first decimal: 101.70 becomes 101.7 but 88.0 keeps its
// zero, and 101.75 needs both digits.
TEST(FrequencyTitle, OneDecimalAtLeastAndTheDialsFiftyKilohertz) {
    EXPECT_EQ(frequencyTitle(101700000), "101.7 MHz");
    EXPECT_EQ(frequencyTitle(101750000), "101.75 MHz");
    EXPECT_EQ(frequencyTitle(88000000), "88.0 MHz");
    EXPECT_EQ(frequencyTitle(87550000), "87.55 MHz");
    EXPECT_EQ(frequencyTitle(108000000), "108.0 MHz");
}

// Records the actions in order.
struct RecordingPlayer : PlayerControl {
    // One entry for each action called. Comparing the whole list proves the order and also that
    // nothing else ran.
    std::vector<std::string> calls;
    void toggleMute() override { calls.push_back("toggleMute"); }
    void mute() override { calls.push_back("mute"); }
    void unmute() override { calls.push_back("unmute"); }
    void nextStation() override { calls.push_back("next"); }
    void previousStation() override { calls.push_back("previous"); }
    void chooseStation(int32_t slot) override {
        calls.push_back("station " + std::to_string(slot));
    }
    void tuneTo(uint32_t hz) override { calls.push_back("tune " + std::to_string(hz)); }
    void setVolume(int32_t position) override {
        calls.push_back("volume " + std::to_string(position));
    }
    void showWindow() override { calls.push_back("show"); }
    void quit() override { calls.push_back("quit"); }
    ActionOutcome startRecording(std::optional<SoundFileFormat> format) override {
        // Without a format the entry is the bare word, so a test can tell --record from
        // --record=flac.
        calls.push_back(format ? std::string("record ") + soundFileExtension(*format) : "record");
        return recordAnswer;
    }
    ActionOutcome stopRecording() override {
        calls.push_back("stop recording");
        return stopAnswer;
    }
    void setSleep(int32_t minutes) override { calls.push_back("sleep " + std::to_string(minutes)); }
    ActionOutcome addAlarm(const Alarm& alarm) override {
        // Written back through alarmText, so the entry shows the parsed alarm with its defaults
        // filled in, not the text that was typed.
        calls.push_back("alarm " + alarmText(alarm));
        return alarmAnswer;
    }
    ActionOutcome removeAlarm(int32_t number) override {
        calls.push_back("no alarm " + std::to_string(number));
        return alarmAnswer;
    }
    // Adds nothing to calls, so a test can check that asking for the list sets off no action.
    std::string alarmListing() const override { return "1: 07:00 daily"; }
    ActionOutcome addTimedRecording(const TimedRecording& recording) override {
        calls.push_back("record at " + timedRecordingText(recording));
        return alarmAnswer;
    }
    ActionOutcome removeTimedRecording(int32_t number) override {
        calls.push_back("no recording " + std::to_string(number));
        return alarmAnswer;
    }
    std::string timedRecordingListing() const override { return "1: 07:00 daily, 30 min"; }
    ActionOutcome wake(int32_t seconds) override {
        calls.push_back("wake " + std::to_string(seconds));
        return {};
    }
    ActionOutcome recordFor(int32_t minutes) override {
        calls.push_back("record for " + std::to_string(minutes));
        return {};
    }
    ActionOutcome exportStations(const std::string& path) override {
        calls.push_back("export " + path);
        return {};
    }
    ActionOutcome importStations(const std::string& path, bool fill) override {
        calls.push_back("import " + path + (fill ? " fill" : ""));
        return {};
    }
    ActionOutcome findStations(bool replace) override {
        calls.push_back(replace ? "find stations, replacing" : "find stations");
        return findAnswer;
    }
    void setRegion(Region region) override { calls.push_back("region " + regionKey(region)); }
    void setSensitivity(int32_t percent) override {
        calls.push_back("sensitivity " + std::to_string(percent));
    }
    // Left at its default, an answer counts as done and the run goes on. This one serves four
    // actions: adding and removing both alarms and timed recordings.
    ActionOutcome alarmAnswer;
    ActionOutcome findAnswer;
    PlayerStatus status() const override { return {}; }
    // Slot 3 is the one stored station. runRemoteCommands asks this before it runs anything, so
    // --station 3 goes ahead, --station 4 is refused, and --next and --previous have something to
    // step to.
    bool isStationStored(int32_t slot) const override { return slot == 3; }
    ActionOutcome recordAnswer;
    ActionOutcome stopAnswer;
};

// Drives the whole path, from arguments through parsed commands to the player's calls. What is
// left out gets its default on the way: the alarm's fade becomes 30 s, and --record-at=23:00
// becomes once, with no station, 60 minutes and heard. Day names are put in the stored form, so
// Mon-Fri and weekdays both arrive as mon-fri.
TEST(RemoteCommands, RunInOrderThroughThePlayersActions) {
    RecordingPlayer player;
    ProgramLine line;
    ASSERT_EQ(parseProgramLine({"--unmute",
                                "--station",
                                "3",
                                "--tune",
                                "99.125",
                                "--volume",
                                "0",
                                "--next",
                                "--previous",
                                "--toggle-mute",
                                "--record=flac",
                                "--sleep",
                                "30",
                                "--stop-recording",
                                "--sleep=0",
                                "--alarm",
                                "07:00,Mon-Fri,3",
                                "--no-alarm=2",
                                "--record-at",
                                "06:55,weekdays,3,35,muted",
                                "--record-at=23:00",
                                "--no-recording",
                                "4",
                                "--find-stations",
                                "--find-stations=replace",
                                "--region=japan",
                                "--sensitivity",
                                "30",
                                "--mute",
                                "--quit"},
                               line),
              "");
    const CommandOutcome outcome = runRemoteCommands(line.commands, player);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(player.calls, (std::vector<std::string>{"unmute",
                                                      "station 3",
                                                      "tune 99125000",
                                                      "volume 0",
                                                      "next",
                                                      "previous",
                                                      "toggleMute",
                                                      "record flac",
                                                      "sleep 30",
                                                      "stop recording",
                                                      "sleep 0",
                                                      "alarm 07:00,mon-fri,3,,30",
                                                      "no alarm 2",
                                                      "record at 06:55,mon-fri,3,35,muted",
                                                      "record at 23:00,once,,60,heard",
                                                      "no recording 4",
                                                      "find stations",
                                                      "find stations, replacing",
                                                      "region japan",
                                                      "sensitivity 30",
                                                      "mute",
                                                      "quit"}));
    ProgramLine bad;
    // The part after the equals sign is optional, but replace is the single word accepted, so a
    // mistyped one cannot start a plain search.
    EXPECT_EQ(parseProgramLine({"--find-stations=all"}, bad),
              "--find-stations takes only =replace, not 'all'");
    // Refused (no radio device): the second start says why and fails.
    RecordingPlayer isa;
    isa.findAnswer = {ActionOutcome::State::Refused, "Find all stations works on a radio device"};
    const CommandOutcome refused = runRemoteCommands({{Kind::FindStations}}, isa);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.message.find("Find all stations works on a radio device"), std::string::npos);
}

// A card that cannot be driven (a radio device unplugged, held or refused) makes a command
// that drives it fail with the card's message, not a silent success; the rest is not run.
TEST(RemoteCommands, ACardThatCannotBeDrivenFailsTheCommandWithItsMessage) {
    // Overrides nothing but cardError, so the actions are still recorded and return as usual.
    // Tuning, stepping and the volume return nothing, so the card's message is what tells the run
    // that they failed.
    struct Unusable : RecordingPlayer {
        std::string cardError() const override {
            return "/dev/radio0: No such device (the receiver was unplugged or its driver "
                   "unloaded)";
        }
    };
    // Mute follows each command as a marker: if it shows up in the calls, the run went on after
    // the failure. Slot 3 counts as stored, so stepping and --station get past the check for a
    // stored station and reach the card.
    const std::vector<RemoteCommand> cases[] = {
        {{Kind::Tune, 0, 99100000}, {Kind::Mute}},
        {{Kind::Next}, {Kind::Mute}},
        {{Kind::Station, 3}, {Kind::Mute}},
        {{Kind::Volume, 7}, {Kind::Mute}},
    };
    for (const auto& commands : cases) {
        Unusable player;
        const CommandOutcome outcome = runRemoteCommands(commands, player);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.message,
                  "/dev/radio0: No such device (the receiver was unplugged or its driver "
                  "unloaded)");
        // The one call is the command itself: it is tried first and the card's error is read
        // afterwards.
        EXPECT_EQ(player.calls.size(), 1u) << "what came after it was run";
    }
    // What does not drive the card is not held up by it.
    Unusable player;
    // The error is still there, yet the sleep timer is accepted, so the card's state must count
    // against commands that drive it and not against the whole run.
    EXPECT_EQ(runRemoteCommands({{Kind::Sleep, 30}}, player).status, 0);
}

TEST(RemoteCommands, NoCommandShowsTheWindowAndAStationNotStoredRunsNothing) {
    RecordingPlayer shown;
    // An empty command line from a second start means bring the window up, and show is then the
    // single call.
    EXPECT_EQ(runRemoteCommands({}, shown).status, 0);
    EXPECT_EQ(shown.calls, std::vector<std::string>{"show"});

    RecordingPlayer refused;
    // Station slots are checked for the whole list before the first command runs: Mute stands
    // ahead of --station 4 and still is not carried out. Status 2 marks this refusal, where
    // nothing has been done, apart from status 1, where the run stopped on the way.
    const CommandOutcome outcome = runRemoteCommands({{Kind::Mute}, {Kind::Station, 4}}, refused);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.message, "no station is stored in slot 4");
    EXPECT_TRUE(refused.calls.empty());

    // Nothing to step to: refused the same way, not a silent success.
    struct NoStations : RecordingPlayer {
        bool isStationStored(int32_t) const override { return false; }
    };
    for (const Kind kind : {Kind::Next, Kind::Previous}) {
        NoStations none;
        const CommandOutcome stepped = runRemoteCommands({{Kind::Mute}, {kind}}, none);
        EXPECT_EQ(stepped.status, 2);
        EXPECT_EQ(stepped.message, std::string(kind == Kind::Next ? "--next" : "--previous") +
                                       ": no station is stored to step to");
        EXPECT_TRUE(none.calls.empty());
    }
}

// The recording's answer reaches the second start: a refusal is exit status 1 with the reason and
// ends the run there; a command queued during start-up is accepted and says so.
TEST(RemoteCommands, TheRecordingsAnswerIsTheSecondStartsOutcome) {
    using State = ActionOutcome::State;
    // One run: the commands, what the player answers to starting and stopping a recording, the
    // outcome expected and the calls that should have been made. An answer left empty belongs to
    // an action the case does not call.
    struct Case {
        std::vector<RemoteCommand> commands;
        ActionOutcome record, stop;
        CommandOutcome expected;
        std::vector<std::string> calls;
    };
    const std::string muted = "The radio is muted: unmute it to record.";
    // A done answer passes its text through with status 0, and a later command without one does
    // not clear it: the sleep after the recording leaves the file's name in place. A refusal gets
    // a prefix saying what failed and ends the run, so neither the sleep nor the mute after it is
    // called. Queued has no text of its own and is given a fixed sentence; it counts as success.
    const std::vector<Case> cases = {
        {{{Kind::Record}, {Kind::Sleep, 5}},
         {State::Done, "recording into /m/a.flac"},
         {},
         {0, "recording into /m/a.flac"},
         {"record", "sleep 5"}},
        {{{Kind::Record}, {Kind::Sleep, 5}},
         {State::Refused, muted},
         {},
         {1, "cannot record: " + muted},
         {"record"}},
        {{{Kind::Record}},
         {State::Queued, ""},
         {},
         {0, "Kelvari is still starting; it will act on the command once it has started"},
         {"record"}},
        {{{Kind::StopRecording}},
         {},
         {State::Done, "nothing was being recorded"},
         {0, "nothing was being recorded"},
         {"stop recording"}},
        {{{Kind::StopRecording}, {Kind::Mute}},
         {},
         {State::Refused, "The disk is full."},
         {1, "the recording did not end cleanly: The disk is full."},
         {"stop recording"}},
    };
    for (const Case& c : cases) {
        RecordingPlayer player;
        player.recordAnswer = c.record;
        player.stopAnswer = c.stop;
        const CommandOutcome outcome = runRemoteCommands(c.commands, player);
        EXPECT_EQ(outcome.status, c.expected.status) << c.expected.message;
        EXPECT_EQ(outcome.message, c.expected.message);
        EXPECT_EQ(player.calls, c.calls) << c.expected.message;
    }
}

// What a user's timer runs: the station first, then the recording or the wake, in order;
// --fade belongs to --wake wherever it stands.
TEST(RemoteCommands, WakeAndRecordForRunInOrder) {
    ProgramLine line;
    // --fade comes first here and its 12 seconds still go to --wake, so the parser cannot settle
    // the wake until it has seen the whole line.
    ASSERT_EQ(
        parseProgramLine({"--fade", "12", "--station", "3", "--wake", "--record-for=45"}, line),
        "");
    RecordingPlayer player;
    EXPECT_EQ(runRemoteCommands(line.commands, player).status, 0);
    EXPECT_EQ(player.calls, (std::vector<std::string>{"station 3", "wake 12", "record for 45"}));
    ProgramLine plain;
    ASSERT_EQ(parseProgramLine({"--wake"}, plain), "");
    // Without --fade the command carries 30 seconds, the same length an alarm gets by default.
    EXPECT_EQ(plain.commands, (std::vector<RemoteCommand>{{Kind::Wake, 30}}));
}

#ifndef _WIN32  // POSIX paths; Windows joins and judges paths its own way
// The station files: --fill belongs to the import, and the running program, which has a
// folder of its own, is handed absolute paths.
TEST(RemoteCommands, StationFilesAreHandedOverAbsolute) {
    const std::vector<std::string> given = {"--export-stations",
                                            "out.csv",
                                            "--mute",
                                            "--import-stations=../in/list.csv",
                                            "--fill",
                                            "--export-stations=/abs/x.csv"};
    // Names are joined to the folder given and tidied: ../in/list.csv seen from /home/u/radio is
    // /home/u/in/list.csv. /abs/x.csv stays as it is, and so do arguments that are not files. The
    // result is again a command line, in the same form and order, so the ordinary parser can read
    // it.
    const std::vector<std::string> handed = withAbsoluteFiles(given, "/home/u/radio");
    EXPECT_EQ(handed, (std::vector<std::string>{"--export-stations", "/home/u/radio/out.csv",
                                                "--mute", "--import-stations=/home/u/in/list.csv",
                                                "--fill", "--export-stations=/abs/x.csv"}));
    ProgramLine line;
    ASSERT_EQ(parseProgramLine(handed, line), "");
    RecordingPlayer player;
    EXPECT_EQ(runRemoteCommands(line.commands, player).status, 0);
    // --fill makes no call of its own and turns up as the flag of the import; the two exports are
    // not affected by it.
    EXPECT_EQ(player.calls,
              (std::vector<std::string>{"export /home/u/radio/out.csv", "mute",
                                        "import /home/u/in/list.csv fill", "export /abs/x.csv"}));
}
#endif

// An alarm refused (an empty slot, a full list) ends the run with its reason; --alarms answers
// with the listing.
TEST(RemoteCommands, AlarmsAnswerTheSecondStart) {
    using State = ActionOutcome::State;
    std::string error;
    RemoteCommand alarm{Kind::Alarm};
    // The parser checks that 7 is a possible slot, not that a station is stored there. That is for
    // the player to find out, and its refusal comes back as the outcome.
    alarm.alarm = parseAlarm("07:00,daily,7", error);
    RecordingPlayer refused;
    refused.alarmAnswer = {State::Refused, "no station is stored in slot 7"};
    const CommandOutcome no = runRemoteCommands({alarm, {Kind::Mute}}, refused);
    EXPECT_EQ(no.status, 1);
    EXPECT_EQ(no.message, "cannot set the alarm: no station is stored in slot 7");
    EXPECT_EQ(refused.calls, std::vector<std::string>{"alarm 07:00,daily,7,,30"});

    RecordingPlayer listed;
    // Listing answers with text and counts as a command, so the rule that an empty line shows the
    // window does not apply.
    const CommandOutcome list = runRemoteCommands({{Kind::ListAlarms}}, listed);
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.message, "1: 07:00 daily");
    EXPECT_TRUE(listed.calls.empty()) << "the window is not shown";

    // Timed recordings the same way.
    RemoteCommand timed{Kind::RecordAt};
    // 30 is the length in minutes here, where an alarm has its volume in that place; heard is
    // filled in.
    timed.timed = parseTimedRecording("07:00,daily,3,30", error);
    RecordingPlayer overlapping;
    overlapping.alarmAnswer = {State::Refused, "it would overlap recording 1"};
    const CommandOutcome notSet = runRemoteCommands({timed, {Kind::Mute}}, overlapping);
    EXPECT_EQ(notSet.status, 1);
    EXPECT_EQ(notSet.message, "cannot set the recording: it would overlap recording 1");
    EXPECT_EQ(overlapping.calls, std::vector<std::string>{"record at 07:00,daily,3,30,heard"});
    const CommandOutcome recordings = runRemoteCommands({{Kind::ListTimedRecordings}}, listed);
    EXPECT_EQ(recordings.message, "1: 07:00 daily, 30 min");
    EXPECT_TRUE(listed.calls.empty());
}

}  // namespace
}  // namespace kelvari

namespace kelvari {
namespace {

// A name is shown when the current slot is stored, has a name and matches the dial; if one of
// these fails, the title falls back to the frequency. The status is worked out from the state and
// the table on each call, so the steps below change one of them and ask again.
TEST(PlayerStatus, TheCurrentStationWhileTheDialStandsOnItElseTheFrequency) {
    RadioState state;
    StationTable stations;
    state.VolumePosition = 9;
    state.Frequency = 101700000;
    // In order: the flag passed in, volume, frequency, station number, title, and whether a
    // station is stored. Station 0 stands for none.
    EXPECT_EQ(playerStatusOf(state, stations, true),
              (PlayerStatus{true, 9, 101700000, 0, "101.7 MHz", false, "", "", "", ""}));

    // Stored at 101,730,000 Hz, tuned where the dial snaps it: 101.7 MHz.
    stations.store(4, "Radio Four", 101730000, true);
    state.CurrentStation = 4;
    EXPECT_EQ(playerStatusOf(state, stations, false),
              (PlayerStatus{false, 9, 101700000, 4, "Radio Four", true, "", "", "", ""}));
    // The dial moved on by hand; or the current slot deleted, or nameless.
    state.Frequency = 101750000;
    EXPECT_EQ(playerStatusOf(state, stations, false).title, "101.75 MHz");
    state.Frequency = 101700000;
    stations.store(4, "", 101700000, true);
    EXPECT_EQ(playerStatusOf(state, stations, false).title, "101.7 MHz");
    stations.markDeleted(4);
    // The state still names slot 4, but a deleted slot is not reported, and as it was the only one
    // stored the table now counts as empty.
    EXPECT_EQ(playerStatusOf(state, stations, false).station, 0);
    EXPECT_FALSE(playerStatusOf(state, stations, false).anyStationStored);
    // A stored volume outside the slider shows as the slider does.
    state.VolumePosition = 40;
    EXPECT_EQ(playerStatusOf(state, stations, false).volume, 15);
}

}  // namespace
}  // namespace kelvari
