/*
 * Builds a recording's file name from station, frequency, time and format, finds the music folder
 * to put it in, and picks a numbered name when the first is taken. The functions share no changing
 * state. userMusicFolder alone reads the environment and a file; it hands the results to
 * musicFolder and musicDirFromUserDirs, which work only on their arguments. soundFileExtension is
 * the one list of written extensions: recordingFileName appends from it and soundFileFormatNamed
 * searches it, while soundFileFormatFromName keeps its own list.
 */
#include "platform/sound/recording_names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/system/text_file.h"

namespace kelvari {

namespace {
// 255 bytes less " YYYY-MM-DD HH-MM-SS", ".flac" and " (99)".
constexpr size_t kLongestNameBytes = 255 - 20 - 5 - 5;
}  // namespace

// A dot counts only after the last separator: in "/a.b/take" the dot is at 2 and the slash at 4,
// so there is no extension.
std::optional<SoundFileFormat> soundFileFormatFromName(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 0x7F are where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == "flac") return SoundFileFormat::Flac;
    if (ext == "wav") return SoundFileFormat::Wav;
    if (ext == "ogg" || ext == "oga") return SoundFileFormat::OggVorbis;
    if (ext == "mp3") return SoundFileFormat::Mp3;
    if (ext == "opus") return SoundFileFormat::OggOpus;
    return {};
}

const char* soundFileExtension(SoundFileFormat format) {
    switch (format) {
        case SoundFileFormat::Wav:
            return "wav";
        case SoundFileFormat::OggVorbis:
            return "ogg";
        case SoundFileFormat::Mp3:
            return "mp3";
        case SoundFileFormat::OggOpus:
            return "opus";
        case SoundFileFormat::Flac:
            // Leaves the switch for the return below, which also gives a value outside the
            // enumerators an extension.
            break;
    }
    return "flac";
}

std::string recordingFileName(const std::string& stationName, uint32_t frequencyHz,
                              const std::tm& localTime, SoundFileFormat format) {
    std::string base;
    for (unsigned char c : stationName) {
        // Control characters and what Linux or Windows refuse in a name.
        const bool bad = c < 0x20 || c == 0x7F ||
                         std::string_view("/\\:*?\"<>|").find(char(c)) != std::string_view::npos;
        // Bytes from 0x80 up pass unchanged, so UTF-8 letters stay whole.
        base += bad ? '_' : char(c);
    }
    // A file name holds 255 bytes: a long name is cut (on a character's start, not inside
    // one) so the date, the extension and a " (99)" for a taken name still fit. The whole name
    // stays in the file's tags.
    if (base.size() > kLongestNameBytes) {
        // base[cut] is the first byte dropped. If a two-byte character sits at 224 and 225, byte
        // 225 is a continuation, so cut moves to 224 and the whole character goes.
        size_t cut = kLongestNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    // A name of blanks and dots would be hidden or no name at all.
    const size_t first = base.find_first_not_of(" .");
    // Trimming comes after the cut, since the cut itself can leave a blank or dot at the end.
    base = first == std::string::npos ? "" : base.substr(first);
    while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
    if (base.empty()) {
        // Rounds to the nearest 10 kHz: 101800000 Hz gives 10180, printed as "101.80 MHz". The
        // 64-bit sum cannot wrap near the top of uint32_t.
        const uint32_t hundredths = uint32_t((uint64_t(frequencyHz) + 5000u) / 10000u);
        char mhz[32];
        std::snprintf(mhz, sizeof mhz, "%u.%02u MHz", unsigned(hundredths / 100),
                      unsigned(hundredths % 100));
        base = mhz;
    }
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H-%M-%S", &localTime);
    return base + " " + when + "." + soundFileExtension(format);
}

std::optional<SoundFileFormat> soundFileFormatNamed(const std::string& name) {
    std::string lower;
    for (char c : name) lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // Only the names soundFileExtension returns match, so "oga" is accepted in a path but not
    // here.
    for (SoundFileFormat f : kSoundFileFormats)
        if (lower == soundFileExtension(f)) return f;
    return std::nullopt;
}

std::string musicFolder(const std::string& home,
                        const std::function<std::optional<std::string>()>& xdgMusicDir) {
    auto trimmed = [](std::string s) {
        while (!s.empty() && (s.back() == '/' || s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    };
    if (xdgMusicDir) {
        if (auto dir = xdgMusicDir()) {
            const std::string d = trimmed(*dir);
            // Both sides are trimmed, so "/home/u/" still equals "/home/u". An answer of "/" trims
            // to nothing and falls back as well.
            if (!d.empty() && d != trimmed(home)) return d;
        }
    }
    // A home of "/" trims to an empty string and gives "/Music", not "//Music".
    return trimmed(home) + "/Music";
}

std::optional<std::string> musicDirFromUserDirs(const std::string& text, const std::string& home) {
    std::optional<std::string> found;
    size_t start = 0;
    // A last line without a newline sets end to the size and start one past it, which ends the
    // loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        line = line.substr(first);
        static const std::string key = "XDG_MUSIC_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        // Only absolute paths are kept, and a later unusable setting leaves an earlier good one in
        // place.
        if (!value.empty() && value.front() == '/') found = value;
    }
    return found;
}

std::string userMusicFolder() {
#ifdef _WIN32
    const char* profile = std::getenv("USERPROFILE");
    return musicFolder(profile ? profile : ".", {});
#else
    const char* homeVariable = std::getenv("HOME");
    const std::string home = homeVariable ? homeVariable : "/";
    return musicFolder(home, [&]() -> std::optional<std::string> {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        const std::string path =
            (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
        const auto text = readTextFile(path);
        // An unreadable file counts as no setting, so musicFolder falls back to home/Music.
        if (!text) return std::nullopt;
        return musicDirFromUserDirs(*text, home);
    });
#endif
}

std::string unusedFileName(const std::string& path,
                           const std::function<bool(const std::string&)>& exists) {
    if (!exists(path)) return path;
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExt ? path.substr(0, dot) : path;
    const std::string ext = hasExt ? path.substr(dot) : "";
    // Counting starts at 2 because the plain name is the first: "x.flac" becomes "x (2).flac". The
    // loop ends only when exists returns false.
    for (int n = 2;; ++n) {
        const std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
        if (!exists(candidate)) return candidate;
    }
}

}  // namespace kelvari
