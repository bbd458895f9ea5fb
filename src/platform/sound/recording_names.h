#pragma once
// What a recording is called and where it goes: the station's name or frequency and the date
// and time, in the user's music folder.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace kelvari {

enum class SoundFileFormat { Flac, Wav, OggVorbis, Mp3, OggOpus };
// Every format, in the order the Sound panel offers them.
inline constexpr SoundFileFormat kSoundFileFormats[] = {
    SoundFileFormat::Flac, SoundFileFormat::Wav, SoundFileFormat::OggVorbis, SoundFileFormat::Mp3,
    SoundFileFormat::OggOpus};

// From the name's extension (.flac, .wav, .ogg or .oga, .mp3, .opus, in any case); nothing for
// another.
std::optional<SoundFileFormat> soundFileFormatFromName(const std::string& path);
// "flac", "wav", "ogg", "mp3", "opus".
const char* soundFileExtension(SoundFileFormat format);
// From those names, in any case; nothing for another.
std::optional<SoundFileFormat> soundFileFormatNamed(const std::string& name);

// "Radio Kelvari 2026-12-24 21-05-09.flac", or "101.80 MHz 2026-12-24 21-05-09.flac" when the
// station has no name. Characters a file name cannot hold become '_'; a name too long for a
// file name is cut, so the whole fits in 255 bytes with a " (99)" added.
std::string recordingFileName(const std::string& stationName, uint32_t frequencyHz,
                              const std::tm& localTime, SoundFileFormat format);

// The music folder: what xdgMusicDir says (xdg-user-dir MUSIC's answer; not when it is the
// home itself, its answer when none is set), else home/Music.
std::string musicFolder(const std::string& home,
                        const std::function<std::optional<std::string>()>& xdgMusicDir);

// XDG_MUSIC_DIR from the text of user-dirs.dirs, as xdg-user-dir reads it: the last setting,
// "$HOME" at its start replaced by home. Nothing when it is not set.
std::optional<std::string> musicDirFromUserDirs(const std::string& text, const std::string& home);

// The user's own, from HOME and ${XDG_CONFIG_HOME:-~/.config}/user-dirs.dirs (read here, as
// xdg-user-dir would, without starting it).
std::string userMusicFolder();

// path, or path with " (2)", " (3)" ... before the extension when exists says it is taken.
std::string unusedFileName(const std::string& path,
                           const std::function<bool(const std::string&)>& exists);

}  // namespace kelvari
