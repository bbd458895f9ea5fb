// The REGEDIT4 text on its own: what we write, what we take from regedit, what we refuse.
#include "platform/settings/regedit_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>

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

// Generated files and edits: whatever the writer writes, the reader reads back the same values,
// and writing what was read changes nothing more. Lines end in any mix of CR, blanks and tabs
// before their LF, as files that went through line-ending conversions or editors do.
class RoundTrip {
  public:
    explicit RoundTrip(uint32_t seed) : rng_(seed) {}

    // Text made of the pieces that matter to the format, bytes of UTF-8 and a few stray ones.
    std::string text() {
        static const std::string pieces[] = {"\r",
                                             "\n",
                                             "\"",
                                             "\\",
                                             "]",
                                             "[",
                                             "=",
                                             "@",
                                             ";",
                                             " ",
                                             "\t",
                                             "a",
                                             "Z",
                                             "0",
                                             "dword:",
                                             "hex:",
                                             "\\n",
                                             "\\\"",
                                             "\xC3\xA9",
                                             "\xE6\x97\xA5",
                                             "\xF0\x9F\x93\xBB",
                                             "\xFF",
                                             "\x80",
                                             std::string(1, '\0'),
                                             "[HKEY_CURRENT_USER\\SOFTWARE]"};
        std::string out;
        for (int n = pick(0, 10); n > 0; --n) out += pieces[pick(0, int(std::size(pieces)) - 1)];
        return out;
    }

    std::string lineEnd() {
        std::string out;
        for (int n = pick(0, 3); n > 0; --n) out += "\r \t"[pick(0, 2)];
        return out + "\n";
    }

    std::string ourHeader() {
        std::string header = kHeader;
        for (char& c : header)
            if (pick(0, 1) && c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return std::string(size_t(pick(0, 1)), ' ') + header;
    }

    // A name, often one already used in another case.
    std::string name() {
        if (!names_.empty() && pick(0, 2) == 0) {
            std::string n = names_[size_t(pick(0, int(names_.size()) - 1))];
            for (char& c : n)
                if (c >= 'a' && c <= 'z' && pick(0, 1)) c = char(c - 'a' + 'A');
            return n;
        }
        std::string n = pick(0, 5) == 0 ? std::string() : text();
        names_.push_back(n);
        return n;
    }

    // A file regedit could have written, with the values our key should read as.
    std::string file() {
        std::string out = "REGEDIT4" + lineEnd();
        bool inOurs = false;
        for (int n = pick(0, 12); n > 0; --n) {
            switch (pick(0, 6)) {
                case 0:
                    out += lineEnd();
                    break;
                case 1:
                    out += "; " + printable() + lineEnd();
                    break;
                case 2:
                    out += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\" + printable() + "]" + lineEnd();
                    inOurs = false;
                    break;
                case 3:
                    out += ourHeader() + lineEnd();
                    inOurs = true;
                    break;
                default: {
                    Value v = value();
                    if (pick(0, 3) == 0) {
                        out += quote(v.name) + "=hex:01,\\" + lineEnd() + "  02,ff" + lineEnd();
                        v.kind = ValueKind::Other;
                    } else {
                        out += (v.name.empty() ? std::string("@") : quote(v.name)) + "=" +
                               written(v) + lineEnd();
                    }
                    if (inOurs) model_[lower(v.name)] = v;
                }
            }
        }
        return out;
    }

    // Sets and removes values on doc as the program would, keeping the model in step.
    void edit(Document& doc) {
        for (int n = pick(0, 8); n > 0; --n) {
            if (pick(0, 3) == 0) {
                const std::string n2 = name();
                const bool had = model_.erase(lower(n2)) != 0;
                EXPECT_EQ(doc.remove(n2), had) << "remove " << quote(n2);
            } else {
                Value v = value();
                doc.set(v);
                model_[lower(v.name)] = v;
            }
        }
    }

    // Every value of the model reads as it should and no removed one is left.
    void expectValues(const Document& doc) const {
        for (const auto& [key, v] : model_) {
            const Value* got = doc.find(v.name);
            ASSERT_NE(got, nullptr) << "missing " << quote(v.name);
            EXPECT_EQ(got->kind, v.kind) << quote(v.name);
            if (v.kind == ValueKind::Dword) {
                EXPECT_EQ(got->dword, v.dword) << quote(v.name);
            } else if (v.kind == ValueKind::String) {
                EXPECT_EQ(got->text, v.text) << quote(v.name);
            }
        }
        for (const std::string& n : names_) {
            if (!model_.count(lower(n))) {
                EXPECT_EQ(doc.find(n), nullptr) << "kept " << quote(n);
            }
        }
    }

  private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::string printable() {
        std::string out;
        for (int n = pick(0, 8); n > 0; --n) out += char(pick(0x21, 0x7e));
        return out;
    }

    Value value() {
        Value v;
        v.name = name();
        if (pick(0, 1)) {
            v.kind = ValueKind::Dword;
            v.dword = uint32_t(rng_());
        } else {
            v.kind = ValueKind::String;
            v.text = text();
        }
        return v;
    }

    static std::string written(const Value& v) {
        if (v.kind == ValueKind::String) return quote(v.text);
        char digits[16];
        std::snprintf(digits, sizeof digits, "dword:%08X", unsigned(v.dword));
        return digits;
    }

    static std::string lower(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return s;
    }

    std::mt19937 rng_;
    std::vector<std::string> names_;
    std::map<std::string, Value> model_;  // by name without regard to ASCII case
};

TEST(RegeditFormat, WhatIsWrittenReadsBackTheSame) {
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RoundTrip gen(seed);
        const std::string file = gen.file();
        Document doc;
        ASSERT_NO_THROW(doc = Document::parse(file)) << quote(file);
        gen.expectValues(doc);
        gen.edit(doc);
        const std::string written = doc.format();
        Document read;
        ASSERT_NO_THROW(read = Document::parse(written)) << quote(written);
        gen.expectValues(read);
        EXPECT_EQ(read.format(), written) << quote(file);
        if (::testing::Test::HasFailure()) break;
    }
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

// Other keys, however large, go back as the very bytes read, around our key's section wherever
// it stands; setting a value to what it is changes nothing.
TEST(RegeditFormat, OtherKeysStayTheBytesTheyWere) {
    std::string other = "[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n";
    char line[64];
    for (int i = 0; i < 50000; ++i) {
        std::snprintf(line, sizeof line, "\"Item%05d\"=\"x \\\" %d\"\n", i, i);
        other += line;
    }
    other += "; a comment\n@=hex(7):61,00,\\\n  00,00\n\n";
    const std::string ours = kHeader + "\n\"CurrentStation\"=dword:00000001\n\n";
    for (const std::string& text : {"REGEDIT4\n\n" + other + ours, "REGEDIT4\n\n" + ours + other,
                                    "REGEDIT4\n\n" + other + ours + other}) {
        Document doc = Document::parse(text);
        EXPECT_EQ(doc.format(), text);
        EXPECT_FALSE(doc.set({"currentstation", ValueKind::Dword, 1, {}}));
        EXPECT_EQ(doc.format(), text);
        EXPECT_TRUE(doc.set({"CurrentStation", ValueKind::Dword, 2, {}}));
        std::string expected = text;
        const size_t at = expected.find("dword:00000001");
        expected.replace(at, 14, "dword:00000002");
        EXPECT_EQ(doc.format(), expected);
        // The pieces, written one after the other, are the same text.
        std::string pieces;
        doc.formatInto([&](std::string_view piece) { pieces += piece; });
        EXPECT_EQ(pieces, expected);
    }
    // A last line without its line ending gets one; a new key comes after a blank line.
    Document doc = Document::parse("REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"A\"=\"x\"");
    doc.set({"N", ValueKind::Dword, 1, {}});
    EXPECT_EQ(doc.format(), "REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"A\"=\"x\"\n\n" + kHeader +
                                "\n\"N\"=dword:00000001\n\n");
}

// A text read a piece at a time, however small the pieces and however long its lines (past the
// reader's buffer), is the same document as the text read whole, or refused to be read whole.
TEST(RegeditFormat, ReadAPieceAtATimeItIsTheSameDocument) {
    std::string many = "[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n";
    for (int i = 0; i < 9000; ++i) many += "\"Item" + std::to_string(i) + "\"=\"value\"\n";
    const std::string longLine = "\"Long\"=\"" + std::string(200000, 'y') + "\"\n";
    const std::string ours = kHeader +
                             "\n; ours\n\"CurrentStation\"=dword:00000001\n"
                             "\"Blob\"=hex:01,\\\n  02\n\n";
    struct Case {
        const char* what;
        std::string text;
        bool streamed;  // false: to be read whole
    };
    const Case cases[] = {
        {"our key between others", "REGEDIT4\n\n" + many + ours + many, true},
        {"our key first, a long line after", "REGEDIT4\n\n" + ours + many + longLine, true},
        {"no key of ours", "REGEDIT4\n\n" + many, true},
        {"no final line ending", "REGEDIT4\n\n" + many + "\"Last\"=\"x\"", false},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBFREGEDIT4\n\n" + ours, true},
        {"CR LF outside our key", "REGEDIT4\r\n\r\n" + many + ours, false},
        {"trailing blanks outside our key", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\X] \n" + ours, false},
        {"a blank file", "\n\n", false},
        {"a UTF-16 export", std::string("\xFF\xFEW\0", 4), false},
    };
    for (const auto& c : cases) {
        for (size_t piece : {size_t(1), size_t(7), size_t(4096), c.text.size()}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            size_t at = 0;
            const auto text = std::make_shared<const std::string_view>(c.text);
            std::optional<Document> doc =
                Document::parseStreamed(text, [&](char* into, size_t size) {
                    const size_t n = std::min({size, piece, c.text.size() - at});
                    std::copy_n(c.text.data() + at, n, into);
                    at += n;
                    return n;
                });
            ASSERT_EQ(doc.has_value(), c.streamed);
            if (!doc) continue;
            const Document whole = Document::parse(c.text);
            EXPECT_TRUE(doc->format() == whole.format());
            EXPECT_TRUE(doc->keptAsRead());
            doc->set({"CurrentStation", ValueKind::Dword, 2, {}});
            Document changed = whole;
            changed.set({"CurrentStation", ValueKind::Dword, 2, {}});
            EXPECT_TRUE(doc->format() == changed.format());
            if (piece > 1) continue;
            // Errors name the same line.
            const std::string broken = c.text.substr(0, c.text.find('\n') + 1) + many + kHeader +
                                       "\n\"A\"=dword:1\n\"B\"\n";
            at = 0;
            const auto brokenText = std::make_shared<const std::string_view>(broken);
            try {
                Document::parseStreamed(brokenText, [&](char* into, size_t size) {
                    const size_t n = std::min(size, broken.size() - at);
                    std::copy_n(broken.data() + at, n, into);
                    at += n;
                    return n;
                });
                ADD_FAILURE() << "parsed";
            } catch (const ParseError& e) {
                EXPECT_EQ(e.line(), 9000 + 5) << e.what();
            }
        }
    }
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
