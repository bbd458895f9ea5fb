// Small text files read and taken apart without C++ streams: the kernel's tables kelvarictl and
// the card's claim read (/proc/locks, /proc/net/unix), the sound cards' names under /sys.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/text_file.h"
#include "support/temp_folder.h"

namespace kelvari {
namespace {

using Words = std::vector<std::string_view>;

TEST(TextFile, ReadsTheWholeFileOrNothing) {
    TempFolder dir;
    const std::string path = dir.file("locks");
    // Larger than one read, with a NUL and no line end at the end.
    std::string text(10000, 'x');
    text += std::string("\0tail", 5);
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(readTextFile(path), text);
    std::ofstream(dir.file("empty"));
    EXPECT_EQ(readTextFile(dir.file("empty")), "");
    EXPECT_EQ(readTextFile(dir.file("missing")), std::nullopt);
    EXPECT_EQ(readTextFile(dir.path.string()), std::nullopt);  // a folder reads as nothing
}

TEST(TextFile, TakesLinesAndFieldsApart) {
    EXPECT_EQ(textLines("a\nb c\n\nlast"), (Words{"a", "b c", "", "last"}));
    EXPECT_EQ(textLines("one\n"), (Words{"one"}));
    EXPECT_EQ(textLines(""), Words{});
    EXPECT_EQ(firstLine("name\nrest"), "name");
    EXPECT_EQ(firstLine("name"), "name");
    // As /proc/locks and /proc/net/unix lay them out: runs of blanks, a waiter's "->".
    EXPECT_EQ(lineFields("1: FLOCK  ADVISORY  WRITE 1234 00:05:678 0 EOF"),
              (Words{"1:", "FLOCK", "ADVISORY", "WRITE", "1234", "00:05:678", "0", "EOF"}));
    EXPECT_EQ(lineFields("\t 1: -> FLOCK\r"), (Words{"1:", "->", "FLOCK"}));
    EXPECT_EQ(lineFields("   "), Words{});
}

TEST(TextFile, FindsTheNumberInAName) {
    struct Case {
        std::string_view name, prefix, suffix;
        std::optional<std::string_view> digits;
    };
    for (const Case& c : std::vector<Case>{
             {"card0", "card", "", "0"},
             {"card12", "card", "", "12"},
             {"pcmC1D3c", "pcmC1D", "c", "3"},
             {"pcmC1D3p", "pcmC1D", "c", std::nullopt},  // playback, not capture
             {"pcmC1Dc", "pcmC1D", "c", std::nullopt},   // no digits
             {"card", "card", "", std::nullopt},
             {"cards", "card", "", std::nullopt},
             {"card1a", "card", "", std::nullopt},
             {"controlC0", "card", "", std::nullopt},
         }) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(digitsBetween(c.name, c.prefix, c.suffix), c.digits);
    }
}

}  // namespace
}  // namespace kelvari
