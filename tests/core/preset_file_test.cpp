// The presets to and from a file: the CSV's text and its round trip, bad lines (nothing read),
// registry exports, and where imported stations go.
#include "stations/preset_file.h"

#include <gtest/gtest.h>

namespace kelvari {
namespace {

// Each station goes to the slot it names, so the order of the list doesn't matter.
StationTable table(const std::vector<ImportedStation>& stations) {
    StationTable t;
    for (const ImportedStation& s : stations) t.store(s.slot, s.name, s.frequency, s.stereo);
    return t;
}

// Slots count from 1 to kSlots inclusive. The result comes in slot order whatever the order of
// storing, which makes it comparable with what the reader returns.
std::vector<ImportedStation> used(const StationTable& t) {
    std::vector<ImportedStation> out;
    for (int i = 1; i <= StationTable::kSlots; ++i)
        if (t.slot(i).Used)
            out.push_back({i, t.slot(i).Name, t.slot(i).Frequency, t.slot(i).Stereo});
    return out;
}

TEST(PresetFile, TheCsvReadsBackAsTheStationsWritten) {
    // The names are picked for the CSV's quoting: a comma with quotes, letters beyond ASCII, a
    // line break, outer blanks and no name at all. Slot 20 stands before 19 to show that the text
    // is written in slot order.
    const std::vector<ImportedStation> stations = {
        {1, "Radio One", 87500000, true},
        {2, "Mayak", 65850000, true},
        {3, "Jazz, Blues & \"Soul\"", 101730000, false},
        {7, "Радио Ъ 📻", 108000000, true},
        {12, "two\nlines", 99050000, false},
        {20, " padded ", 91200001, true},
        {19, "", 95000000, false},
    };
    const std::string csv = presetsCsv(table(stations));
    // A name is quoted only where it would otherwise be misread, and an empty one is written as a
    // pair of quotes. Frequencies keep at least one decimal and as many more as they need, so
    // 91200001 Hz becomes 91.200001 and loses nothing.
    EXPECT_EQ(csv,
              "slot,name,frequency_mhz,stereo\n"
              "1,Radio One,87.5,1\n"
              "2,Mayak,65.85,1\n"
              "3,\"Jazz, Blues & \"\"Soul\"\"\",101.73,0\n"
              "7,Радио Ъ 📻,108.0,1\n"
              "12,\"two\nlines\",99.05,0\n"
              "19,\"\",95.0,0\n"
              "20,\" padded \",91.200001,1\n");
    // Compared with used() and not with the list itself, whose last two stations are out of slot
    // order. The quotes keep the blanks of " padded ", while blanks round unquoted fields are
    // dropped in the reading below.
    EXPECT_EQ(readPresetFile(csv), used(table(stations)));
    // What a spreadsheet saves: a byte order mark, CRLF, blanks round the fields, no last break.
    EXPECT_EQ(readPresetFile("\xEF\xBB\xBFSlot, Name ,Frequency_MHz,Stereo\r\n"
                             "4 , Four FM , 104.0 , 1\r\n\r\n5,Five,105,0"),
              (std::vector<ImportedStation>{{4, "Four FM", 104000000, true},
                                            {5, "Five", 105000000, false}}));
}

TEST(PresetFile, ABadLineIsToldWithItsNumberAndNothingIsRead) {
    const std::string header = "slot,name,frequency_mhz,stereo\n";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "the file is empty"},
        {"slot,name,frequency\n1,a,90,1\n",
         "line 1: the first line must be " + header.substr(0, 30)},
        {header + "1,a,90.0,1\n1,b,91.0,0\n", "line 3: slot 1 is given a second time"},
        {header + "0,a,90.0,1\n", "line 2: the slot is a number from 1 to 20, not '0'"},
        {header + "21,a,90.0,1\n", "line 2: the slot is a number from 1 to 20, not '21'"},
        {header + "x,a,90.0,1\n", "line 2: the slot is a number from 1 to 20, not 'x'"},
        {header + "1,a,65.7,1\n", "line 2: the frequency is 65.8 to 108 (MHz), not '65.7'"},
        {header + "1,a,108.05,1\n", "line 2: the frequency is 65.8 to 108 (MHz), not '108.05'"},
        {header + "1,a,90,5\n", "line 2: stereo is 1 or 0, not '5'"},
        {header + "1,a,90.1.2,1\n", "line 2: the frequency is 65.8 to 108 (MHz), not '90.1.2'"},
        {header + "1,a,90\n", "line 2: 4 fields (slot,name,frequency_mhz,stereo), not 3"},
        {header + "1,a,b,90,1\n", "line 2: 4 fields (slot,name,frequency_mhz,stereo), not 5"},
        {header + "1,a,90,1\n2,\"open,91,1\n3,c,92,1\n", "line 3: a quote is not closed"},
        {header + "1,\"a\"b,90,1\n", "line 2: text after a closing quote"},
        {header + "1,a,90,1\n2,\"two\nlines\",91,1\n3,c\xff,92,1\n",
         "line 5: the text is not UTF-8"},
        {header + "1,\"two\nlines\",90,1\n2,b,91\n",
         "line 4: 4 fields (slot,name,frequency_mhz,stereo), not 3"},
    };
    for (const auto& c : cases) {
        // The message matters as well as the type, so the exception is caught here instead of by
        // EXPECT_THROW. Without the ADD_FAILURE a text that was read after all would pass
        // unnoticed.
        try {
            readPresetFile(c.text);
            ADD_FAILURE() << "read: " << c.text;
        } catch (const PresetFileError& e) {
            EXPECT_EQ(e.what(), c.error) << c.text;
        }
    }
}

TEST(PresetFile, RegistryExportsAreReadAsTheSettingsFileIs) {
    // The dwords are hexadecimal Hz: 060fd1a0 is 101700000 and 055d4a80 is 90000000. Slot 5 has no
    // N5Stereo and must read as mono. LastStantion is no station's value and must add nothing to
    // the result.
    const std::string regedit4 =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Ostrami\\Kelvari 1.0]\r\n"
        "\"N2Name\"=\"Jazz\"\r\n\"N2Freq\"=dword:060fd1a0\r\n\"N2Stereo\"=dword:00000001\r\n"
        "\"N5Name\"=\"Mono\"\r\n\"N5Freq\"=dword:055d4a80\r\n\"LastStantion\"=dword:00000002\r\n";
    const std::vector<ImportedStation> expected = {{2, "Jazz", 101700000, true},
                                                   {5, "Mono", 90000000, false}};
    EXPECT_EQ(readPresetFile(regedit4), expected);
    // regedit's own export: UTF-16LE with its byte order mark.
    std::string header = "Windows Registry Editor Version 5.00" + regedit4.substr(8);
    std::string utf16 = "\xFF\xFE";
    // The text is plain ASCII, so a zero byte after each character makes it UTF-16LE. The braces
    // build a string of two characters; a "\0" literal appended as a C string would add nothing.
    for (char c : header) utf16 += std::string{c, '\0'};
    EXPECT_EQ(readPresetFile(utf16), expected);

    // These errors name the registry value at fault, where those of the CSV give a line. A slot
    // with a name but no frequency is refused, not skipped.
    const struct {
        std::string text;
        std::string error;
    } bad[] = {
        {"REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Ostrami\\Kelvari 1.0]\n\"N3Name\"=\"x\"\n",
         "N3Freq is missing or not a dword"},
        {"REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Ostrami\\Kelvari 1.0]\n\"N3Name\"=\"x\"\n"
         "\"N3Freq\"=dword:00000001\n",
         "N3Freq is 1 Hz, outside 65.8 to 108 MHz"},
    };
    for (const auto& c : bad) {
        try {
            readPresetFile(c.text);
            ADD_FAILURE() << c.text;
        } catch (const PresetFileError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

TEST(PresetFile, ReplaceTakesTheFilesSlotsFillUsesTheFreeOnes) {
    const StationTable stored = table({{1, "One", 91000000, true}, {2, "Two", 92000000, false}});
    const std::vector<ImportedStation> file = {{2, "Jazz", 101700000, true},
                                               {9, "One", 91000000, true}};
    // Replace writes the file's stations to the slots they name. Slot 2 is simply overwritten, so
    // only slot 1, which the file doesn't use, has to be emptied, even though its station returns
    // in slot 9.
    const ImportPlan replace = planImport(stored, file, ImportMode::Replace);
    EXPECT_EQ(replace.write, file);
    EXPECT_EQ(replace.clear, std::vector<int>{1});
    EXPECT_EQ(importSummary(replace), "imported 2 stations into slots 2, 9; 1 emptied");

    // Fill ignores the slot numbers in the file: Jazz asks for slot 2, which is taken, and gets 3,
    // the first free one. "One" is in the table already and isn't stored twice.
    const ImportPlan fill = planImport(stored, file, ImportMode::Fill);
    EXPECT_EQ(fill.write, (std::vector<ImportedStation>{{3, "Jazz", 101700000, true}}));
    EXPECT_TRUE(fill.clear.empty());
    EXPECT_EQ(importSummary(fill), "imported 1 station into slot 3; 1 already stored, left out");

    // Only slot 20 stays free, and the stored frequencies all lie just above 90 MHz, so neither
    // new station passes for one already there. Two stations for one slot make the whole plan
    // fail; the one that would fit isn't planned either.
    StationTable full;
    for (int i = 1; i <= 19; ++i) full.store(i, "S" + std::to_string(i), 90000000 + i, false);
    EXPECT_THROW(
        planImport(full, {{1, "a", 95000000, false}, {2, "b", 96000000, false}}, ImportMode::Fill),
        PresetFileError);
    // Without this refusal, replacing by an empty list would mean emptying slots 1 and 2.
    EXPECT_THROW(planImport(stored, {}, ImportMode::Replace), PresetFileError)
        << "a file of no stations empties nothing";
}

}  // namespace
}  // namespace kelvari
