// The REGEDIT4 text on its own: what we write, what we take from regedit, what we refuse.
#include "platform/regedit_format.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace kelvari::regedit {
namespace {

const std::string kHeader = "[HKEY_CURRENT_USER\\SOFTWARE\\Ostrami\\Kelvari 1.0]";

TEST(RegeditFormat, WritesANewKeyAfterTheFirstLine) {
    Document doc;
    doc.set({"FMSystem", ValueKind::Dword, 0x5a, {}});
    doc.set({"N1Name", ValueKind::String, 0, "a\"b\\c"});
    doc.set({"Big", ValueKind::Dword, 0xFFFFFFFFu, {}});
    EXPECT_EQ(doc.format(), "REGEDIT4\n\n" + kHeader +
                                "\n\"FMSystem\"=dword:0000005a\n\"N1Name\"=\"a\\\"b\\\\c\"\n"
                                "\"Big\"=dword:ffffffff\n\n");
    EXPECT_EQ(Document().format(), "REGEDIT4\n\n");
}

// Every byte a name may hold comes back, and none of them breaks the value out of its line.
TEST(RegeditFormat, EveryByteRoundTripsOnOneLine) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    Document doc;
    doc.set({all, ValueKind::String, 0, all});
    const std::string text = doc.format();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const Document read = Document::parse(text);
    const Value* v = read.find(all);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, ValueKind::String);
    EXPECT_EQ(v->text, all);
}

TEST(RegeditFormat, ReadsWhatRegeditWrites) {
    const std::string text =
        "REGEDIT4\r\n\r\n[hkey_current_user\\software\\ostrami\\KELVARI 1.0]\r\n"
        "@=\"default\"\r\n"
        "\"FMSystem\"=dword:0000000A\r\n"
        "\"fmsystem\"=dword:00000003\r\n"
        "\"Quoted \\\"name\\\"\"=\"C:\\\\radio\\\\\"\r\n"
        "\"Bin\"=hex:\r\n";
    const Document doc = Document::parse(text);
    ASSERT_NE(doc.find(""), nullptr);
    EXPECT_EQ(doc.find("")->text, "default");
    // Names match without regard to case, the later of two wins, as on import.
    ASSERT_NE(doc.find("FMSYSTEM"), nullptr);
    EXPECT_EQ(doc.find("FMSystem")->dword, 3u);
    EXPECT_EQ(doc.find("Quoted \"name\"")->text, "C:\\radio\\");
    EXPECT_EQ(doc.find("Bin")->kind, ValueKind::Other);
}

// What the program does not set goes back line for line, including a section of our key that
// comes twice (merged into the first) and values set in the middle of the file.
TEST(RegeditFormat, KeepsOtherLinesAndSetsInPlace) {
    const std::string text =
        "REGEDIT4\n"
        "; exported\n"
        "\n" +
        kHeader +
        "\n"
        "\"A\"=dword:00000001\n"
        "\"Str\"=hex(1):41,00,\\\n"
        "    00,00\n"
        "; keep me\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\X]\n"
        "\"A\"=dword:00000009\n"
        "\n";
    EXPECT_EQ(Document::parse(text).format(), text);

    Document doc = Document::parse(text);
    doc.set({"a", ValueKind::Dword, 2, {}});
    doc.set({"B", ValueKind::String, 0, "b"});
    EXPECT_TRUE(doc.remove("STR"));
    EXPECT_FALSE(doc.remove("Str"));
    EXPECT_EQ(doc.format(), "REGEDIT4\n; exported\n\n" + kHeader +
                                "\n\"A\"=dword:00000002\n; keep me\n\"B\"=\"b\"\n\n"
                                "[HKEY_LOCAL_MACHINE\\X]\n\"A\"=dword:00000009\n\n");

    Document other = Document::parse("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\X]\n\"A\"=\"x\"\n");
    other.set({"N", ValueKind::Dword, 1, {}});
    EXPECT_EQ(other.format(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\X]\n\"A\"=\"x\"\n\n" + kHeader +
                                  "\n\"N\"=dword:00000001\n\n");
}

TEST(RegeditFormat, RefusesWhatItCannotKeepWithTheLine) {
    const std::string head = "REGEDIT4\n\n" + kHeader + "\n";  // values start on line 4
    struct Case {
        std::string text;
        int line;
        std::string what;
    };
    const Case cases[] = {
        {"regedit4\n", 1, "not a registry file"},
        {"[HKEY_CURRENT_USER]\n", 1, "not a registry file"},
        {head + "FMSystem=1\n", 4, "expected a value"},
        {head + "\"A\"=dword:1\n\"B\"\n", 5, "expected ="},
        {head + "\"A=dword:1\n", 4, "closing quote"},
        {head + "\"A\"=\"x\\ty\"\n", 4, "unknown escape \\t"},
        {head + "\"A\"=\"x\" junk\n", 4, "after the closing quote"},
        {head + "\"A\"=dword:123456789\n", 4, "one to eight hex digits"},
        {head + "\"A\"=dword:\n", 4, "one to eight hex digits"},
        {head + "\"A\"=dword:12g4\n", 4, "one to eight hex digits"},
        {head + "\"A\"=hex:01,zz\n", 4, "not a hex byte"},
        {head + "\"A\"=hex:01,\n", 4, "ends with a comma"},
        {head + "\"A\"=hex(x):01\n", 4, "hex type number"},
        {head + "\"A\"=hex:01,\\\n  02,\\\n", 5, "past the end of the file"},
        {head + "\"A\"=hex:01,\\\n\n", 5, "continuation"},
        {head + "\"A\"=-\n", 4, "value deletion"},
        {head + "\"A\"=qword:1\n", 4, "unknown kind of value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Document::parse(c.text);
            ADD_FAILURE() << "parsed";
        } catch (const ParseError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
    // Lines of other keys are not ours to judge.
    EXPECT_NO_THROW(Document::parse("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\X]\nanything at all\n"));
    // An empty file has nothing to lose.
    EXPECT_EQ(Document::parse("").format(), "REGEDIT4\n\n");
    EXPECT_EQ(Document::parse("\n\r\n").format(), "REGEDIT4\n\n");
}

// A file of a few megabytes (the store takes up to 16 MiB), every line a value of our key, is
// read in one pass: looking each name up among all the earlier ones took many minutes.
TEST(RegeditFormat, AFileOfManyValuesIsReadInOnePass) {
    constexpr int kValues = 200000;
    std::string text = "REGEDIT4\n\n" + kHeader + "\n";
    char line[48];
    for (int i = 0; i < kValues; ++i) {
        std::snprintf(line, sizeof line, "\"V%07d\"=dword:%08x\n", i, unsigned(i));
        text += line;
    }
    text += "\"v0000007\"=dword:ffffffff\n";  // the later one wins, whatever the case
    const Document doc = Document::parse(text);
    for (int i : {0, 1, kValues / 2, kValues - 1}) {
        std::snprintf(line, sizeof line, "V%07d", i);
        ASSERT_NE(doc.find(line), nullptr) << line;
        EXPECT_EQ(doc.find(line)->dword, unsigned(i));
    }
    EXPECT_EQ(doc.find("V0000007")->dword, 0xFFFFFFFFu);
    EXPECT_EQ(doc.format().size(),
              text.size() - std::string("\"v0000007\"=dword:ffffffff\n").size());
}

TEST(RegeditFormat, Utf16ExportsBecomeUtf8) {
    // "é" U+00E9, "€" U+20AC, U+1F4FB as a surrogate pair.
    EXPECT_EQ(utf16leToUtf8(std::string("A\0\xE9\0\xAC\x20\x3D\xD8\xFB\xDC", 10)),
              "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xBB");
    for (const std::string& bad : {std::string("\x3D\xD8", 2), std::string("\xFB\xDC", 2),
                                   std::string("\x3D\xD8\x41\x00", 4), std::string("A", 1)})
        EXPECT_THROW(utf16leToUtf8(bad), ParseError);
    const std::string bom = "\xFF\xFE";
    std::string export5;
    for (char c :
         "Windows Registry Editor Version 5.00\r\n\r\n" + kHeader + "\r\n\"A\"=\"x\"\r\n") {
        export5 += c;
        export5 += '\0';
    }
    const Document doc = Document::parse(bom + export5);
    ASSERT_NE(doc.find("A"), nullptr);
    EXPECT_EQ(doc.find("A")->text, "x");
    EXPECT_EQ(doc.format().rfind("REGEDIT4\n\n", 0), 0u);
}

}  // namespace
}  // namespace kelvari::regedit
