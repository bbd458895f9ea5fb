/*
 * Runs the kelvarictl command line: the arguments become one Options value, and its commands then
 * act in order on a tuner card or a Linux radio device. Parsing and cross-checking end before any
 * bus or device is opened, so a bad argument gives exit status 2 with the hardware untouched. Card
 * access goes through CardDispatch to a recording bus, which has a simulated card, real ports or
 * nothing behind it. The commands share one RadioState, so a scan starts from the frequency an
 * earlier tune left there. A device, sound or output failure gives exit status 1.
 */
#include "tools/card_tool.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <thread>

#include "core/band.h"
#include "core/dispatch.h"
#include "core/scan/scan.h"
#include "core/tuning.h"
#include "drivers/card_family.h"
#include "platform/card/card_facts.h"
#include "platform/ports/port_trace.h"
#include "platform/ports/recording_bus.h"
#include "platform/simulated_card/simulated_card.h"
#include "platform/sound/sound_source.h"
#include "tools/sound_tool.h"
#ifdef __linux__
#include "platform/radio_device/radio_device.h"
#include "tools/device_tool.h"
#endif

namespace kelvari {
namespace {

// "aztech, radiotrack, ... or 0 to 4" from the family table's keys; lastSeparator comes before
// the card numbers, and markDefault marks the default card.
std::string familyChoices(const char* lastSeparator, const char* numbers, bool markDefault) {
    std::string text;
    // The last ports family in the table gives the upper number, so those rows have to stand in
    // rising card order: with card 4 last, the text ends in "0 to 4".
    int32_t last = 0;
    for (const CardFamily& f : cardFamilies()) {
        if (f.reach != CardReach::Ports) continue;  // --device reaches the others
        last = f.card;
        if (!text.empty()) text += ", ";
        text += f.key;
        if (markDefault && f.card == Aztech) text += " (default)";
    }
    return text + lastSeparator + numbers + std::to_string(last);
}

// Thrown for anything wrong in the arguments. runCardTool catches this type alone around the
// parsing, prints the message with the help hint and returns 2; an exception of another type would
// pass through it.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Dry has no bus object behind it: the recording then gets a null inner bus and answers from the
// --read values. Sim and Hardware each supply an inner bus.
enum class BusKind { Dry, Sim, Hardware };

// One step of the command line. What argument holds depends on kind: hertz for Tune, a level for
// Volume, seconds for Rds, Listen and Record, and 0 where the command takes none. The file and its
// format are set for Record alone.
struct Command {
    enum class Kind {
        Tune,
        Mute,
        Unmute,
        Volume,
        Probe,
        Stereo,
        List,
        Status,
        Rds,
        ScanUp,
        ScanDown,
        ScanAll,
        SeekUp,
        SeekDown,
        Listen,
        Record
    } kind;
    uint32_t argument = 0;
    std::string file = {};
    SoundFileFormat format = SoundFileFormat::Flac;
};

// The longest listen or record: a day.
constexpr uint32_t kMaxSoundSeconds = 86400;

// What the arguments settled, starting from the defaults the usage text promises. The optional
// fields keep "not given" apart from a given value, because later code chooses its own fallback:
// the device's sound card for audioSource, "default" or "none" for audioOutput depending on the
// command.
struct Options {
    int32_t card = Aztech;
    uint16_t port = 0x350;
    BusKind bus = BusKind::Dry;
    std::optional<std::vector<uint8_t>> reads;
    int32_t stereoWanted = 1;
    uint8_t cardVolume = 1;
    int32_t revealMuted = 0;
    bool trace = false;
    bool help = false;
    std::optional<std::string> audioSource;
    std::optional<std::string> audioOutput;
    std::optional<std::string> device;
    Region region = Region::Europe;
    std::optional<int> sensitivity;
    uint32_t psWaitSeconds = 6;
    bool cardChosen = false;  // --card, --port or --bus given
    std::vector<Command> commands;
};

// Decimal, or hex with 0x; nothing else around the digits.
std::optional<uint64_t> parseUnsigned(const std::string& text) {
    int base = 10;
    size_t start = 0;
    // The size test leaves a bare "0x" to the decimal branch, where the conversion stops at the x
    // and the text is refused. "0x350" is read from after the prefix and gives 848.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        start = 2;
    }
    uint64_t value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    if (first == last) return std::nullopt;
    auto [end, ec] = std::from_chars(first, last, value, base);
    // Both tests are needed: ec reports missing digits or a value past 64 bits, while an end short
    // of last means trailing characters, as in "12k". Signs are refused as well, since from_chars
    // takes no minus for an unsigned type and no plus at all.
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

// Callers narrow the result with a cast, so max has to fit the type they cast to: 0xFF before
// uint8_t, 0xFFFF before uint16_t.
uint64_t parseNumber(const std::string& text, uint64_t max, const std::string& what) {
    const auto value = parseUnsigned(text);
    if (!value || *value > max)
        throw UsageError(what + " must be a number from 0 to " + std::to_string(max) + ", not '" +
                         text + "'");
    return *value;
}

// Takes the sign off first and parses the rest as a magnitude, so hex works behind a minus too:
// "-0x10" gives -16. A second minus fails in parseUnsigned.
int32_t parseSigned(const std::string& text, const std::string& what) {
    const bool negative = !text.empty() && text[0] == '-';
    const auto magnitude = parseUnsigned(negative ? text.substr(1) : text);
    // The negative range is one longer, so 2147483648 passes only behind a minus. The negation
    // below is done in 64 bits, where that value does not overflow.
    const uint64_t limit = negative ? 2147483648u : 2147483647u;
    if (!magnitude || *magnitude > limit)
        throw UsageError(what + " must be a 32-bit integer, not '" + text + "'");
    return int32_t(negative ? -int64_t(*magnitude) : int64_t(*magnitude));
}

// Accepts a family's key in either case, or its number, among the cards reached by ports. Whatever
// it returns therefore has a row in the table, which runCardTool relies on when it dereferences
// the family. Keys in the table must be lower case to match, and numbers are compared as text, so
// "00" is not card 0.
int32_t parseCard(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const CardFamily& f : cardFamilies())
        if (f.reach == CardReach::Ports && (lower == f.key || lower == std::to_string(f.card)))
            return f.card;
    throw UsageError("--card must be " + familyChoices(" or ", "0 to ", false) + ", not '" + text +
                     "'");
}

// Splits at each comma and parses what lies between, so the list is never empty on return: empty
// text still gives one item, which parseNumber refuses, as it does after a trailing comma.
// "0x10,255" gives 16 and 255.
std::vector<uint8_t> parseReads(const std::string& text) {
    std::vector<uint8_t> values;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        values.push_back(uint8_t(parseNumber(item, 0xFF, "each --read value")));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return values;
}

// One pass collects options and commands in whatever order they come, and the last value of a
// repeated option wins. Checks that need the whole line, such as options that exclude each other,
// wait until after the loop.
Options parseArguments(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        // Split at the first = only, so a value may hold further ones:
        // "--audio-source=plughw:CARD=Radio" gives "plughw:CARD=Radio". Arguments without the
        // leading dashes keep their = signs.
        if (arg.rfind("--", 0) == 0) {
            if (const size_t eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        // Moves i when the value is the next argument, so an option must call it just once. That
        // argument is taken whatever it looks like, which lets "--stereo-wanted -1" through.
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            return args[++i];
        };
        auto noValue = [&] {
            if (inlineValue) throw UsageError(arg + " takes no value");
        };
        // A command's number comes from the next argument, with no = form. i moves past it, so the
        // loop goes on with the following command or option.
        auto commandArgument = [&](const std::string& name, uint64_t max, const std::string& what) {
            if (i + 1 >= args.size()) throw UsageError(name + " needs " + what);
            return uint32_t(parseNumber(args[++i], max, name + " " + what));
        };

        if (arg == "--help") {
            noValue();
            o.help = true;
        } else if (arg == "--trace") {
            noValue();
            o.trace = true;
        } else if (arg == "--card") {
            o.card = parseCard(value());
            o.cardChosen = true;
        } else if (arg == "--port") {
            const std::string text = value();
            o.port = uint16_t(parseNumber(text, 0xFFFF, "--port"));
            if (o.port > kHighestBasePort)
                throw UsageError("--port " + text +
                                 ": a card uses four ports from its base and these would pass "
                                 "0xffff; the highest base port is 0xfffc");
            o.cardChosen = true;
        } else if (arg == "--device") {
            o.device = value();
            if (o.device->empty()) throw UsageError("--device needs a device path");
        } else if (arg == "--region") {
            const std::string text = value();
            const auto region = regionFromKey(text);
            if (!region)
                throw UsageError("--region must be " + regionChoices() + ", not '" + text + "'");
            o.region = *region;
        } else if (arg == "--sensitivity") {
            const std::string text = value();
            const auto percent = parseUnsigned(text);
            if (!percent || *percent < uint64_t(StationTest::kMinSensitivity) ||
                *percent > uint64_t(StationTest::kMaxSensitivity))
                throw UsageError("--sensitivity must be a number from " +
                                 std::to_string(StationTest::kMinSensitivity) + " to " +
                                 std::to_string(StationTest::kMaxSensitivity) + ", not '" + text +
                                 "'");
            o.sensitivity = int(*percent);
        } else if (arg == "--ps-wait") {
            o.psWaitSeconds = uint32_t(parseNumber(value(), 60, "--ps-wait"));
        } else if (arg == "--bus") {
            // Set for dry as well: naming a bus at all, even the default one, rules out --device
            // below.
            o.cardChosen = true;
            const std::string bus = value();
            if (bus == "dry")
                o.bus = BusKind::Dry;
            else if (bus == "sim")
                o.bus = BusKind::Sim;
            else if (bus == "hardware")
                o.bus = BusKind::Hardware;
            else
                throw UsageError("--bus must be hardware, sim or dry, not '" + bus + "'");
        } else if (arg == "--read") {
            o.reads = parseReads(value());
        } else if (arg == "--stereo-wanted") {
            o.stereoWanted = parseSigned(value(), "--stereo-wanted");
        } else if (arg == "--card-volume") {
            o.cardVolume = uint8_t(parseNumber(value(), 0xFF, "--card-volume"));
        } else if (arg == "--reveal-muted") {
            const std::string v = value();
            if (v != "0" && v != "1")
                throw UsageError("--reveal-muted must be 0 or 1, not '" + v + "'");
            o.revealMuted = v == "1" ? 1 : 0;
        } else if (arg == "--audio-source") {
            o.audioSource = value();
            if (o.audioSource->empty()) throw UsageError("--audio-source needs a device name");
        } else if (arg == "--audio-output") {
            o.audioOutput = value();
            if (o.audioOutput->empty()) throw UsageError("--audio-output needs a device name");
        } else if (arg.rfind("-", 0) == 0) {
            throw UsageError("unknown option '" + arg + "'");
        } else if (arg == "tune") {
            o.commands.push_back({Command::Kind::Tune, commandArgument(arg, 0xFFFFFFFFu, "HZ")});
        } else if (arg == "volume") {
            o.commands.push_back({Command::Kind::Volume, commandArgument(arg, 0xFF, "LEVEL")});
        } else if (arg == "mute") {
            o.commands.push_back({Command::Kind::Mute});
        } else if (arg == "unmute") {
            o.commands.push_back({Command::Kind::Unmute});
        } else if (arg == "probe") {
            o.commands.push_back({Command::Kind::Probe});
        } else if (arg == "stereo") {
            o.commands.push_back({Command::Kind::Stereo});
        } else if (arg == "listen") {
            o.commands.push_back(
                {Command::Kind::Listen, commandArgument(arg, kMaxSoundSeconds, "SECONDS")});
        } else if (arg == "record") {
            if (i + 1 >= args.size()) throw UsageError("record needs FILE and SECONDS");
            const std::string file = args[++i];
            // Settled from the name during parsing, so a wrong ending is refused before any
            // earlier command on the line has run.
            const auto format = soundFileFormatFromName(file);
            if (!format)
                throw UsageError("record " + file +
                                 ": the file's name must end in .flac, .wav, .ogg, .mp3 or .opus");
            Command c{Command::Kind::Record, commandArgument(arg, kMaxSoundSeconds, "FILE SECONDS"),
                      file, *format};
            o.commands.push_back(c);
        } else if (arg == "list") {
            o.commands.push_back({Command::Kind::List});
        } else if (arg == "status") {
            o.commands.push_back({Command::Kind::Status});
        } else if (arg == "rds") {
            o.commands.push_back({Command::Kind::Rds, commandArgument(arg, 3600, "SECONDS")});
        } else if (arg == "scan") {
            const std::string way = i + 1 < args.size() ? args[++i] : "";
            if (way != "up" && way != "down" && way != "all")
                throw UsageError("scan needs up, down or all" +
                                 (way.empty() ? std::string() : ", not '" + way + "'"));
            o.commands.push_back({way == "up"     ? Command::Kind::ScanUp
                                  : way == "down" ? Command::Kind::ScanDown
                                                  : Command::Kind::ScanAll});
        } else if (arg == "seek") {
            const std::string way = i + 1 < args.size() ? args[++i] : "";
            if (way != "up" && way != "down")
                throw UsageError("seek needs up or down" +
                                 (way.empty() ? std::string() : ", not '" + way + "'"));
            o.commands.push_back({way == "up" ? Command::Kind::SeekUp : Command::Kind::SeekDown});
        } else {
            throw UsageError("unknown command '" + arg + "'");
        }
    }
    // Help skips the checks on the whole line, so it works with no command given. A bad option
    // anywhere on the line has already thrown by now.
    if (o.help) return o;
    if (o.commands.empty()) throw UsageError("no command given");
    for (const Command& c : o.commands) {
        const bool sound = c.kind == Command::Kind::Listen || c.kind == Command::Kind::Record;
        // A device can stand in for the source, because soundCommand looks for its own sound card.
        // That look-up dereferences the device and counts on this check having passed.
        if (sound && !o.audioSource && !o.device)
            throw UsageError(std::string(c.kind == Command::Kind::Listen ? "listen" : "record") +
                             " needs --audio-source DEVICE, the capture device to take the "
                             "sound from (or --device, whose own sound card is found)");
        // An unset audioOutput compares unequal to "none", so listen without the option passes.
        // Record may have "none", since its file is still written.
        if (sound && o.audioOutput == "none" && c.kind == Command::Kind::Listen)
            throw UsageError("listen needs an output, not --audio-output none");
    }
    if (o.reads && o.bus != BusKind::Dry)
        throw UsageError("--read serves the dry bus only; the other buses answer for themselves");
    if (o.device && o.cardChosen)
        throw UsageError("--device drives a radio device: --card, --port and --bus are for cards");
    if (o.device && o.reads) throw UsageError("--read serves the dry bus only, not a device");
    // Follows the commands in running order: "tune 91200000 scan up" passes, "scan up tune
    // 91200000" does not. Only tune sets it; an earlier seek does not count.
    bool tuned = false;
    for (const Command& c : o.commands) {
        if (c.kind == Command::Kind::Tune) tuned = true;
        if ((c.kind == Command::Kind::Status || c.kind == Command::Kind::Rds) && !o.device)
            throw UsageError(std::string(c.kind == Command::Kind::Status ? "status" : "rds") +
                             " needs --device");
        const bool finds = c.kind == Command::Kind::ScanAll || c.kind == Command::Kind::SeekUp ||
                           c.kind == Command::Kind::SeekDown;
        if (finds && !o.device)
            throw UsageError(std::string(c.kind == Command::Kind::ScanAll ? "scan all" : "seek") +
                             " needs --device");
        if ((c.kind == Command::Kind::ScanUp || c.kind == Command::Kind::ScanDown) && !tuned)
            throw UsageError("scan starts from the frequency last tuned: tune one first");
    }
    return o;
}

// The dial as the scan sees it: a new position snaps to the 50 kHz grid and tunes there.
class ToolDial : public ScanWindow {
  public:
    explicit ToolDial(CardDispatch& dispatch) : dispatch_(dispatch) {
        position_ = dialPositionFor(dispatch.state().Frequency);
    }
    // The request is clamped and compared before it is snapped, and asking for the present
    // position does nothing, so the card is not tuned again. Otherwise the snapped frequency goes
    // into the shared state first and the tune uses it from there, which keeps the dial and the
    // card on one value.
    void setDialPosition(int position) override {
        position = std::clamp(position, kDialMin, kDialMax);
        if (position == position_) return;
        position_ = snapDialPosition(position);
        dispatch_.state().Frequency = frequencyForDialPosition(position_);
        dispatch_.Tune(dispatch_.state().Frequency);
    }
    void setScanButtonsEnabled(bool enabled) override { buttonsEnabled = enabled; }
    // Doubles as the scan's end signal: runScan ticks while it is false and takes true as a
    // station found.
    bool buttonsEnabled = true;

  private:
    CardDispatch& dispatch_;
    int position_;
};

// The program's own scan from the frequency last tuned: the frequency it stopped on, or none
// after a whole turn of the band.
template <class Failed>
std::optional<uint32_t> runScan(CardDispatch& dispatch, bool up, const CardToolHooks& hooks,
                                Failed failed) {
    ToolDial dial(dispatch);
    StationScan scan(dispatch, dial, hooks.scanTiming ? *hooks.scanTiming : realScanTiming());
    up ? scan.scanUp() : scan.scanDown();
    // 205 steps of 100 kHz cover the band; one more for the wrap.
    constexpr int kWholeTurn = (kDialMax - kDialMin) / 100 + 2;
    // Bounded by ticks as well as by the buttons, so a band without stations still ends. The
    // failure test stops it early when a device breaks, instead of waiting out the remaining ticks
    // at 700 ms each.
    for (int tick = 0; tick < kWholeTurn && !dial.buttonsEnabled && !failed(); ++tick) {
        if (hooks.scanTickWait)
            hooks.scanTickWait();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
        scan.tick();
    }
    // Read before stop, so that whatever stop does to the buttons cannot pass for a station found.
    const bool found = dial.buttonsEnabled;
    scan.stop();
    // Also reached when failed() ended the loop. The caller has to tell that apart from an empty
    // band, and does so with deviceFailed.
    if (!found) return std::nullopt;
    return dispatch.state().Frequency;
}

// Prints what the recording gained since the last call, which it then forgets.
void printNewEvents(ToolOutput& out, RecordingBus& recording) {
    for (const PortEvent& e : recording.takeEvents()) out << formatPortEvent(e) << '\n';
}

}  // namespace

namespace {

// A bus with the claim on its card.
class OwnedBus : public PortBus {
  public:
    // Forwards each bus call unchanged and keeps the claim as long as the bus object lives, so the
    // caller has one pointer to hold for both.
    OwnedBus(std::unique_ptr<PortBus> inner, CardClaim claim)
        : inner_(std::move(inner)), claim_(std::move(claim)) {}
    uint8_t read(uint16_t port) override { return inner_->read(port); }
    void write(uint16_t port, uint8_t value) override { inner_->write(port, value); }
    void pause(int32_t count) override { inner_->pause(count); }
    void endOperation() override { inner_->endOperation(); }

  private:
    std::unique_ptr<PortBus> inner_;
    CardClaim claim_;
};

}  // namespace

// Wraps an opener in another of the same signature, so the result fits wherever the plain one
// does. Each call claims the card named for that port and opens the ports only then. A failure at
// either step returns null; an exception while claiming is turned into the error text, so the
// caller sees one kind of failure.
std::function<std::unique_ptr<PortBus>(uint16_t, std::string&)> claimingTheCard(
    std::function<std::unique_ptr<PortBus>(uint16_t, std::string&)> openPorts,
    std::function<CardName(uint16_t)> nameOf) {
    return [openPorts = std::move(openPorts), nameOf = std::move(nameOf)](
               uint16_t port, std::string& error) -> std::unique_ptr<PortBus> {
        CardClaim claim;
        try {
            claim = claimCard(nameOf(port));
            if (!claim.notice().empty())
                std::fprintf(stderr, "kelvarictl: %s\n", claim.notice().c_str());
        } catch (const std::exception& e) {
            error = e.what();
            return nullptr;
        }
        // If this fails, the local claim is destroyed on return; on success it moves into the bus
        // below.
        std::unique_ptr<PortBus> ports = openPorts(port, error);
        if (!ports) return nullptr;
        return std::make_unique<OwnedBus>(std::move(ports), std::move(claim));
    };
}

// The card and port lists are built from their tables, but the other ranges, defaults and commands
// are plain text here and have to be changed together with parseArguments and Options. The 0 to 60
// of --ps-wait, for example, repeats the parser's limit.
std::string cardToolUsage() {
    return R"(Usage: kelvarictl [OPTION]... COMMAND [ARG] [COMMAND [ARG]]...
Drives an FM tuner card through its driver, or a Linux radio device, running the commands
in order.

Options:
  --card NAME         )" +
           familyChoices(", or ", "0-", true) + R"(
  --device PATH       a Linux radio device instead of a card, e.g. /dev/radio0 (not with
                      --card, --port or --bus)
  --port PORT         the card's base port, hex (0x350, the default) or decimal, 0 to 0xfffc
  --bus BUS           dry (default): touch nothing, reads served from --read;
                      sim: the built-in simulated card; hardware: the real ports
  --read LIST         what the dry bus reads, in order, the last repeating: 0xNN,0xNN,...
                      (every read gives 0xff without it)
  --stereo-wanted N   StereoWanted to start with: 1 (the default) stereo, any other number
                      mono; only the Aztech tune reads it
  --card-volume N     CardVolume to start with, 0 to 255 (default 1)
  --reveal-muted 0|1  the RadioReveal mute flag to start with (default 0)
  --region REGION     the band a radio device's seek and scan cover: europe (the default,
                      87.5-108 MHz), americas (87.9-107.9 MHz in 200 kHz steps), japan
                      (76-95 MHz), oirt (65.8-74 MHz) or wide (76-108 MHz)
  --sensitivity N     percent of full scale a radio device's scaled signal must reach to
                      count as a station, 5 to 95 (default 40)
  --ps-wait SECONDS   how long scan all waits on each station for its RDS name, 0 to 60
                      (default 6; 0: no names)
  --audio-source DEV  the capture device the radio's sound arrives on, an ALSA name
                      (hw:1,0, plughw:CARD=Radio, the line input's device ...)
  --audio-output DEV  where listen plays it: an ALSA name (default: default, the
                      system's output; none: nowhere)
  --trace             print every port access, one a line: "out 0x350 0x82",
                      "in 0x350 0xff", "pause 1000"
  --help              print this help and exit

Commands:
  tune HZ             tune to HZ hertz (the dial's band is 87500000 to 108000000)
  mute                silence the card
  unmute              bring the audio back (Aztech and Zoltrix at CardVolume)
  volume LEVEL        set the card's level, 0 to 255 (the program uses 0, 1, 4 and 5 on
                      Aztech, 0 to 15 on the others)
  probe               print "probe 1" when no station is heard, "probe 0" otherwise
  stereo              print "stereo 1" when the card reports stereo (always 1 but on Aztech)
  scan up|down        the program's station scan from the frequency last tuned (tune one
                      first): prints "found HZ", or "found none" after a whole turn of the band
  seek up|down        with --device: the next station from the device's frequency, by the
                      tuner's own seek where it works, else by the program's scan on the
                      band's grid; prints found HZ (or found none), then by hardware seek
                      or by scan (WHY: the seek did not move, failed, or there is none)
  scan all            with --device: every station of the band, one a line:
                      HZ signal N stereo 0|1 ps "NAME" (ps "" when none came), then
                      stations N by hardware seek, or stations N by scan (WHY)
  list                one line per radio device: PATH card="CARD" tuner="TUNER NAME"
                      range=LOWHZ-HIGHHZ rds=0|1 (needs no --device)
  status              with --device: "frequency HZ signal N stereo 0|1 muted 0|1",
                      signal as the device reports it, 0 to 65535
  rds SECONDS         with --device: read RDS for up to SECONDS and print what arrived, one a
                      line: pi 0xNNNN, ps "NAME" (then scrolls when it does), pty N "TYPE"
                      (by RBDS's table with --region americas), tp 0|1 ta 0|1, rt "TEXT",
                      artist "A" and title "T" (RadioText+), clock YYYY-MM-DD HH:MM;
                      "rds none" when nothing came
  listen SECONDS      forward the sound from --audio-source to --audio-output for SECONDS
  record FILE SECONDS record the sound from --audio-source to FILE for SECONDS; FLAC, WAV,
                      Ogg Vorbis, MP3 or Ogg Opus by the name's ending (.flac, .wav, .ogg,
                      .mp3, .opus); also forwarded when --audio-output is given

With --bus sim the last line gives the simulated card's state.
--bus hardware needs root or the cap_sys_rawio capability, and a port outside the six card
ports ()" + portTableText(false, " ") +
           R"() needs root.
A radio device needs read and write access to its file (usually the group video).
Exit status: 0 done, 1 no port access, a radio device that failed (the message names the
device and the reason), a sound device or file that failed, or the output could not be
written, 2 bad arguments.
)";
}

int runCardTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const CardToolHooks& hooks) {
    ToolOutput toOut(out), toErr(err);
    return runCardTool(args, toOut, toErr, hooks);
}

// Goes from checks to set-up to the command loop and returns the exit status: 2 for arguments or a
// choice that cannot be served, 1 for a failure while running, 0 once the output is written too.
// The inner bus is declared before the recording that points to it, and the recording before the
// port access, so that neither is destroyed while still pointed to.
int runCardTool(const std::vector<std::string>& args, ToolOutput& out, ToolOutput& err,
                const CardToolHooks& hooks) {
    Options o;
    try {
        o = parseArguments(args);
    } catch (const UsageError& e) {
        err << "kelvarictl: " << e.what() << "\nTry 'kelvarictl --help'.\n";
        return 2;
    }
    // Output that never arrived (a full disk, a closed pipe) is no success.
    const auto finished = [&] {
        // Flushing first brings out a write error that buffering would otherwise hide until after
        // the status was chosen.
        out.flush();
        if (out) return 0;
        err << "kelvarictl: cannot write the output\n";
        return 1;
    };
    if (o.help) {
        out << cardToolUsage();
        return finished();
    }
    const CardFamily& family =
        *cardFamily(o.device ? LinuxRadioDevice : o.card);  // parseCard gives only the table's
    const std::string name = o.device ? *o.device : family.key;
    // Tested ahead of the general case, so that a device gets its own reason and not the one about
    // cards.
    if (o.device && !family.operations) {
        err << "kelvarictl: --device: radio devices exist on Linux only\n";
        return 2;
    }
    if (!family.operations) {
        err << "kelvarictl: the " << name << " card is not supported yet\n";
        return 2;
    }
    // Asked only whether this card can be simulated; the decoder made here is dropped.
    if (o.bus == BusKind::Sim && !makeCardDecoder(o.card)) {
        err << "kelvarictl: the simulated " << name << " card is not supported yet\n";
        return 2;
    }
    if (o.bus == BusKind::Hardware && !hooks.openHardware) {
        err << "kelvarictl: --bus hardware is not available in this build\n";
        return 2;
    }

    RadioState state;
    state.Card = o.card;
    state.Port = o.port;
    state.StereoWanted = o.stereoWanted;
    state.CardVolume = o.cardVolume;

    // Stays null for the dry bus. The simulated pointer below looks at an object that inner owns,
    // and is kept so the card's state can be printed after the last command.
    std::unique_ptr<PortBus> inner;
    SimulatedCard* simulated = nullptr;
    if (o.bus == BusKind::Sim) {
        auto card = std::make_unique<SimulatedCard>(state.Card, state.Port);
        simulated = card.get();
        inner = std::move(card);
    } else if (o.bus == BusKind::Hardware) {
        std::string error;
        inner = hooks.openHardware(o.port, error);
        if (!inner) {
            err << "kelvarictl: " << error << '\n';
            return 1;
        }
    }
    // Every bus is seen through the recording, so the trace is the same whatever answers; it
    // keeps the accesses only for --trace.
    RecordingBus recording(o.reads.value_or(std::vector<uint8_t>{}), inner.get(), o.trace);
    PortAccess io(&recording);
    CardDispatch dispatch(state, io);
    dispatch.setRevealMuted(o.revealMuted);

    std::unique_ptr<SoundSystem> sound;
    // Returns an exit status, 0 for done. The sound system is made at the first listen or record
    // and kept for later ones, so a run without sound commands never asks for it.
    auto soundCommand = [&](const Command& c) {
        if (!sound) sound = hooks.soundSystem ? hooks.soundSystem() : makeSystemSoundSystem();
        if (!sound) {
            err << "kelvarictl: sound is not available in this build\n";
            return 1;
        }
        SoundRun run;
        // A source named by the user wins over the device's own sound card.
        if (o.audioSource) {
            run.source = *o.audioSource;
        } else if (const auto own = soundSourceForRadio(hooks.sysfsRoot, *o.device)) {
            run.source = *own;
        } else {
            err << "kelvarictl: " << *o.device
                << " has no sound card of its own: give --audio-source (a receiver cabled to "
                   "the line input sends its sound there)\n";
            return 1;
        }
        run.seconds = c.argument;
        if (c.kind == Command::Kind::Listen) {
            run.output = o.audioOutput.value_or("default");
        } else {
            run.output = o.audioOutput.value_or("none");
            run.file = c.file;
            run.format = c.format;
        }
        // The word none is an option value of this tool; the run carries an empty output in its
        // place, whether the word was typed or came from record's default above.
        if (run.output == "none") run.output.clear();
        return runSound(*sound, run, out, err, hooks.interrupted);
    };
#ifdef __linux__
    // The same reference goes to the device and to the seek, scan, list and rds helpers, so a hook
    // replaces the system calls for all of them at once.
    RadioSystemCalls& radioSystem = hooks.radioSystem ? *hooks.radioSystem : realRadioSystemCalls();
    std::unique_ptr<RadioDevice> device;
    if (o.device) {
        device = std::make_unique<RadioDevice>(radioSystem);
        state.Card = LinuxRadioDevice;
        // The dispatch gets a plain pointer; the object stays owned by device.
        dispatch.setRadioDevice(device.get());
        if (o.sensitivity) dispatch.setStationSensitivity(*o.sensitivity);
        if (!device->open(*o.device)) {
            err << "kelvarictl: " << device->error() << '\n';
            return 1;
        }
    }
    // What seek and scan all need besides the device.
    const auto findOptions = [&] {
        // Built afresh for each seek or scan all, commands the parser refuses without --device, so
        // the path can be dereferenced. The parser also caps the name wait at 60 s, which makes at
        // most 60000 ms here.
        RadioDeviceFind find;
        find.path = *o.device;
        find.region = o.region;
        find.psWaitMs = int(o.psWaitSeconds) * 1000;
        find.sleep = hooks.finderSleep;
        find.cancelled = hooks.interrupted;
        return find;
    };
    // Prints nothing, so runScan can ask it before each tick; the message is left to deviceFailed.
    const auto deviceBroken = [&] { return device && !device->error().empty(); };
    // Tells the device's message: once, where a command ends on it.
    const auto deviceFailed = [&] {
        if (!deviceBroken()) return false;
        // Results already written go out ahead of the message, so the two streams keep their order
        // on a terminal.
        out.flush();
        err << "kelvarictl: " << device->error() << '\n';
        return true;
    };
#else
    // There is no device to fail here; these let the command loop below read the same on every
    // platform.
    const auto deviceBroken = [] { return false; };
    const auto deviceFailed = [] { return false; };
#endif

    for (const Command& c : o.commands) {
        // Lines wait here until the command's trace is printed and the device has shown no error.
        // Seek and scan all write theirs directly, because they may have partial results to give.
        std::vector<std::string> results;
        switch (c.kind) {
            case Command::Kind::Tune:
                dispatch.Tune(c.argument);
                // Kept for scan up and scan down, whose dial takes its starting position from the
                // recorded frequency.
                state.Frequency = c.argument;
                break;
            case Command::Kind::Mute:
                dispatch.Mute();
                break;
            case Command::Kind::Unmute:
                dispatch.Unmute();
                break;
            case Command::Kind::Volume:
                dispatch.SetVolume(uint8_t(c.argument));
                break;
            case Command::Kind::Probe:
                results.push_back("probe " + std::to_string(dispatch.ProbeNoSignal()));
                break;
            case Command::Kind::Stereo:
                results.push_back("stereo " + std::to_string(dispatch.StereoPresent()));
                break;
            case Command::Kind::Listen:
            case Command::Kind::Record:
                // Printed ahead of the sound run, which may last up to a day; accesses recorded so
                // far would otherwise wait until it ended.
                if (o.trace) printNewEvents(out, recording);
                if (soundCommand(c) != 0) {
                    out.flush();
                    return 1;
                }
                break;
            case Command::Kind::ScanUp:
            case Command::Kind::ScanDown: {
                const auto found =
                    runScan(dispatch, c.kind == Command::Kind::ScanUp, hooks, deviceBroken);
                // Asked before the result is used: a scan cut short by a broken device also
                // returns no frequency, and must not be told as "found none".
                if (deviceFailed()) return 1;
                results.push_back(found ? "found " + std::to_string(*found) : "found none");
                break;
            }
#ifdef __linux__
            case Command::Kind::SeekUp:
            case Command::Kind::SeekDown:
            case Command::Kind::ScanAll: {
                const bool all = c.kind == Command::Kind::ScanAll;
                const DeviceLines found =
                    all ? radioDeviceScanAllLines(dispatch, *device, radioSystem, findOptions())
                        : radioDeviceSeekLines(dispatch, *device, radioSystem, findOptions(),
                                               c.kind == Command::Kind::SeekUp);
                // What was found before a failure is still given.
                for (const std::string& line : found.lines) out << line << '\n';
                if (!found.error.empty()) {
                    out.flush();
                    err << "kelvarictl: " << found.error << '\n';
                    return 1;
                }
                break;
            }
            case Command::Kind::List:
                results = radioDeviceListLines(radioSystem, err);
                break;
            case Command::Kind::Status: {
                const auto line = radioDeviceStatusLine(*device);
                // Has to stand before the dereference below: the line is used only once the device
                // shows no error.
                if (deviceFailed()) return 1;
                results.push_back(*line);
                break;
            }
            case Command::Kind::Rds: {
                auto lines = radioDeviceRdsLines(*o.device, *device, radioSystem, int(c.argument),
                                                 o.region == Region::Americas, err);
                // No list at all means failure. The helper was given err, so nothing is added to
                // it here, and the remaining commands are dropped.
                if (!lines) {
                    out.flush();
                    return 1;
                }
                results = std::move(*lines);
                break;
            }
#else
            case Command::Kind::List:
            case Command::Kind::Status:
            case Command::Kind::Rds:
            case Command::Kind::SeekUp:
            case Command::Kind::SeekDown:
            case Command::Kind::ScanAll:
                break;  // none without a device; --device was refused above
#endif
        }
        // A command's port accesses come before its result, so with --trace the "in" and "out"
        // lines of a probe stand above its "probe 0".
        if (o.trace) printNewEvents(out, recording);
        // Catches a failure in commands that return nothing to test, such as tune or mute, and
        // ends the run before their successors.
        if (deviceFailed()) return 1;
        for (const std::string& line : results) out << line << '\n';
    }
    // Reached only after the whole command list ran, so a run that failed midway has no sim line.
    if (simulated) out << "sim " << describe(simulated->state()) << '\n';
    return finished();
}

}  // namespace kelvari
