/*
 * Checks how a recording gets its path: a name built from station or frequency plus time, the
 * sound format read back from an extension, the music folder, and a number added when a name is
 * taken. The functions get the time, the home folder, the answer about the music folder and the
 * test for a taken name as arguments, so the expected strings are fixed. The long-name test alone
 * makes a real folder and files, to prove that the file system accepts the result.
 */
#include "platform/sound/recording_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace kelvari {
namespace {

// std::tm counts years from 1900 and months from 0, so 2026 and 12 are stored as 126 and 11.
// Nothing normalises the fields, and the weekday, day of the year and daylight saving flag stay
// zero.
std::tm at(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(RecordingNames, TheStationOrItsFrequencyThenTheDateAndTime) {
    struct Case {
        std::string station;
        uint32_t hz;
        SoundFileFormat format;
        std::string name;
    };
    // The hour, minute and second have one digit each, so the expected 09-05-07 also proves the
    // padding with zeros.
    const std::tm when = at(2026, 12, 24, 9, 5, 7);
    const Case cases[] = {
        {"Radio Kelvari", 101800000, SoundFileFormat::Flac,
         "Radio Kelvari 2026-12-24 09-05-07.flac"},
        {"", 101800000, SoundFileFormat::Wav, "101.80 MHz 2026-12-24 09-05-07.wav"},
        {"", 87500000, SoundFileFormat::OggVorbis, "87.50 MHz 2026-12-24 09-05-07.ogg"},
        // Rounded to the dial's hundredths, carrying into the next megahertz.
        {"", 99995000, SoundFileFormat::Flac, "100.00 MHz 2026-12-24 09-05-07.flac"},
        {"AC/DC: Live?", 90000000, SoundFileFormat::Flac, "AC_DC_ Live_ 2026-12-24 09-05-07.flac"},
        {"Tab\there", 90000000, SoundFileFormat::Flac, "Tab_here 2026-12-24 09-05-07.flac"},
        // Nothing left but blanks and dots: the frequency names it.
        {" .. ", 90000000, SoundFileFormat::Flac, "90.00 MHz 2026-12-24 09-05-07.flac"},
        {"..hidden", 90000000, SoundFileFormat::Flac, "hidden 2026-12-24 09-05-07.flac"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordingFileName(c.station, c.hz, when, c.format), c.name) << c.station;
}

// A long station name still makes a file: cut to fit 255 bytes with a number for a taken
// name, never inside a character, and the file can be made.
TEST(RecordingNames, ALongStationNameIsCutToAFileNameThatFits) {
    const std::tm when = at(2026, 12, 24, 9, 5, 7);
    const std::string folder = ::testing::TempDir() + "kelvari-long-names";
    // A run that stopped early may have left the folder behind.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    const std::string cases[] = {
        std::string(300, 'x'),
        // Two-byte characters: the cut falls inside one unless it steps back.
        std::string("R") +
            [] {
                std::string s;
                for (int i = 0; i < 150; ++i) s += "\xc3\xa9";
                return s;
            }(),
        std::string(224, 'y') + " " + std::string(80, 'z'),
    };
    for (const std::string& station : cases) {
        const std::string name = recordingFileName(station, 101800000, when, SoundFileFormat::Flac);
        SCOPED_TRACE(name);
        // Every path without "(99)" counts as taken, which drives the numbering up to two digits,
        // the longest ending that this test allows for.
        const std::string numbered = unusedFileName(
            folder + "/" + name, [](const std::string& p) { return p.find("(99)") == p.npos; });
        // The limit applies to the file name alone, so the folder and its slash are taken off.
        EXPECT_LE(numbered.size() - folder.size() - 1, 255u);
        // The blank, date, blank, time and ".flac" make 1 + 10 + 1 + 8 + 5 = 25 bytes.
        EXPECT_EQ(name.substr(name.size() - 25), " 2026-12-24 09-05-07.flac");
        const std::string kept = name.substr(0, name.size() - 25);
        EXPECT_EQ(station.rfind(kept, 0), 0u) << "the name's start is kept";
        // With 25 bytes of ending and 5 for " (99)", at most 225 of 255 remain; more than 200
        // shows that the cut is not needlessly short.
        EXPECT_GT(kept.size(), 200u);
        // A UTF-8 byte with both top bits set begins a character of several bytes, so it must not
        // come last: 0xC3 would fail here, while 0xA9 gives 0x80 and passes.
        EXPECT_NE(static_cast<unsigned char>(kept.back()) & 0xC0, 0xC0) << "no cut character";
        EXPECT_TRUE(std::ofstream(numbered).good()) << "the file can be made";
    }
    std::filesystem::remove_all(folder);
}

TEST(RecordingNames, TheFormatComesFromTheExtension) {
    EXPECT_EQ(soundFileFormatFromName("a/b.flac"), SoundFileFormat::Flac);
    EXPECT_EQ(soundFileFormatFromName("B.WAV"), SoundFileFormat::Wav);
    EXPECT_EQ(soundFileFormatFromName("c.ogg"), SoundFileFormat::OggVorbis);
    EXPECT_EQ(soundFileFormatFromName("c.oga"), SoundFileFormat::OggVorbis);
    EXPECT_EQ(soundFileFormatFromName("d.MP3"), SoundFileFormat::Mp3);
    EXPECT_EQ(soundFileFormatFromName("e.opus"), SoundFileFormat::OggOpus);
    // A dot in a folder's name is no extension, and neither is a dot with nothing after it.
    for (const char* name : {"c.mp4", "flac", "dir.flac/file", "c."})
        EXPECT_EQ(soundFileFormatFromName(name), std::nullopt) << name;
}

TEST(RecordingNames, TheMusicFolderIsXdgsThenMusicInTheHome) {
    using Answer = std::optional<std::string>;
    struct Case {
        Answer xdg;
        std::string folder;
    };
    const Case cases[] = {
        {"/home/ann/Musik\n", "/home/ann/Musik"},
        {"/home/ann/Musik/", "/home/ann/Musik"},
        // xdg-user-dir answers the home when no music folder is set.
        {"/home/ann\n", "/home/ann/Music"},
        {"", "/home/ann/Music"},
        {std::nullopt, "/home/ann/Music"},
    };
    // The home is given with a trailing slash but answered without one, so the two must still be
    // recognised as the same folder.
    for (const Case& c : cases)
        EXPECT_EQ(musicFolder("/home/ann/", [&] { return c.xdg; }), c.folder)
            << c.xdg.value_or("(none)");
    EXPECT_EQ(musicFolder("/home/ann", {}), "/home/ann/Music");
}

TEST(RecordingNames, TheMusicFolderIsReadFromUserDirsAsXdgUserDirReadsIt) {
    struct Case {
        const char* text;
        std::optional<std::string> folder;
    };
    // The last assignment wins, even when indented, and a final line without a newline still
    // counts. A relative path is treated as no setting.
    const Case cases[] = {
        {"# a comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n",
         "/home/ann/Musik"},
        {"XDG_MUSIC_DIR=\"/srv/music\"", "/srv/music"},
        {"XDG_MUSIC_DIR=\"$HOME/A\"\n  XDG_MUSIC_DIR=\"$HOME/B\"\n", "/home/ann/B"},
        {"# XDG_MUSIC_DIR=\"$HOME/Commented\"\n", std::nullopt},
        {"XDG_MUSIC_DIR=\"relative\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(musicDirFromUserDirs(c.text, "/home/ann"), c.folder) << c.text;
}

TEST(RecordingNames, ATakenNameGetsANumber) {
    std::set<std::string> taken = {"/m/a.flac", "/m/a (2).flac", "/m/b"};
    auto exists = [&](const std::string& p) { return taken.count(p) > 0; };
    EXPECT_EQ(unusedFileName("/m/new.flac", exists), "/m/new.flac");
    // Numbering starts at 2 and goes before the extension; since "a (2).flac" is taken too, 3 is
    // the first free number.
    EXPECT_EQ(unusedFileName("/m/a.flac", exists), "/m/a (3).flac");
    EXPECT_EQ(unusedFileName("/m/b", exists), "/m/b (2)");
}

}  // namespace
}  // namespace kelvari
