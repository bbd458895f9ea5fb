/*
 * Turns registry export text into a Document and back, so that single values can change while the
 * rest is carried along. parseLines() takes its lines from TextLines or StreamedLines, makes
 * entries of the lines under the program's own key and records the others as byte ranges of the
 * shared text. set() and remove() work on the entries alone, and formatInto() joins ranges and
 * entries again. The ranges are offsets, so the text behind text_ must keep the same bytes while
 * the document lives.
 */
#include "platform/settings/regedit_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace kelvari::regedit {
namespace {

constexpr std::string_view kRegedit4 = "REGEDIT4";
// Which of the two first lines a text has does not decide how its bytes are decoded: the byte
// order mark does. parseLines() takes either line, compared case and all.
constexpr std::string_view kRegedit5 = "Windows Registry Editor Version 5.00";

bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Independent of the locale: bytes from 0x80 up pass unchanged, so letters beyond ASCII compare
// byte for byte.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal walks b for as many characters as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

std::string lowerAsciiCopy(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The line starting at `at`, without its line ending, and where the next one starts. Carriage
// returns and blanks at a line's end belong to the line ending: a Windows export ends its lines
// in CR LF, a file converted twice in CR CR LF, and an editor may leave blanks. A final LF ends
// the last line rather than starting an empty one.
std::string_view lineAt(std::string_view text, size_t at, size_t& next) {
    // Without an LF the line runs to the end of the text and `next` becomes text.size(), which
    // ends the callers' loops. For "ab \r\ncd" the LF is at 4, `next` is 5 and the line is cut
    // back to "ab".
    size_t end = text.find('\n', at);
    next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    while (!line.empty() && (line.back() == '\r' || isSpace(line.back()))) line.remove_suffix(1);
    return line;
}

bool isBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return isSpace(c) || c == '\r' || c == '\n'; });
}

// The lines of a text in memory, as lineAt() cuts them.
class TextLines {
  public:
    TextLines(std::string_view text, size_t start) : text_(text), pos_(start) {}
    bool more() { return pos_ < text_.size(); }
    // The next line; `begin` is where it starts, `clean` whether it ends in a bare LF.
    std::string_view next(size_t& begin, bool& clean) {
        begin = pos_;
        const std::string_view line = lineAt(text_, pos_, pos_);
        // Clean means that exactly one byte, an LF, was cut off. "a\r\n" takes 3 bytes for a line
        // of 1, so it is not clean. A last line "a " without LF fits the count, and only the test
        // of its last byte rules it out.
        clean = pos_ - begin == line.size() + 1 && text_[pos_ - 1] == '\n';
        return line;
    }
    // Where the next line starts.
    size_t pos() const { return pos_; }

  private:
    std::string_view text_;
    size_t pos_;
};

// The same, for a text read a piece at a time: only the line being parsed is in memory. A line
// given stays valid until the next one is asked for.
class StreamedLines {
  public:
    explicit StreamedLines(const std::function<size_t(char*, size_t)>& read)
        : read_(read), buffer_(size_t(64) << 10) {}

    // Looks ahead without consuming, so a byte order mark can be tested before the first line is
    // taken. The view is shorter than `count` only when the input has ended.
    std::string_view peek(size_t count) {
        while (filled_ - cursor_ < count && !ended_) fill();
        return std::string_view(buffer_.data() + cursor_, std::min(count, filled_ - cursor_));
    }
    void skip(size_t count) { cursor_ += std::min(count, filled_ - cursor_); }
    // May refill the buffer and so overwrite the line next() gave last; parseLines() copies what
    // it keeps before it calls this again.
    bool more() {
        while (cursor_ == filled_ && !ended_) fill();
        return cursor_ < filled_;
    }
    std::string_view peekLine() {
        size_t next = 0;
        return lineAt(window(), 0, next);
    }
    std::string_view next(size_t& begin, bool& clean) {
        const std::string_view rest = window();
        size_t next = 0;
        const std::string_view line = lineAt(rest, 0, next);
        // Counted from the start of the whole input, a skipped byte order mark included, so that
        // the offsets fit the text held elsewhere.
        begin = base_ + cursor_;
        clean = next == line.size() + 1 && rest[next - 1] == '\n';
        cursor_ += next;
        return line;
    }
    size_t pos() const { return base_ + cursor_; }

  private:
    // The rest of the buffer, holding the next line whole.
    std::string_view window() {
        // A read may stop in the middle of a line, so filling goes on until an LF is there or the
        // input ends.
        while (!ended_ && std::memchr(buffer_.data() + cursor_, '\n', filled_ - cursor_) == nullptr)
            fill();
        return std::string_view(buffer_.data() + cursor_, filled_ - cursor_);
    }
    // Moves the unread rest to the front and reads behind it. base_ grows by what cursor_ loses,
    // so pos() is the same before and after.
    void fill() {
        if (cursor_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + cursor_, filled_ - cursor_);
            base_ += cursor_;
            filled_ -= cursor_;
            cursor_ = 0;
        }
        // Still full after the move: the line is longer than the buffer, which goes from 64 KiB to
        // 128 KiB and so on. This also keeps the count given to read_ above zero, as a result of 0
        // is taken for the end.
        if (filled_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
        const size_t got = read_(buffer_.data() + filled_, buffer_.size() - filled_);
        if (got == 0) ended_ = true;
        filled_ += got;
    }

    const std::function<size_t(char*, size_t)>& read_;
    std::vector<char> buffer_;
    size_t base_ = 0;  // where buffer_[0] is in the text
    size_t cursor_ = 0;
    size_t filled_ = 0;
    bool ended_ = false;
};

// A quoted name or string starting at s[pos] == '"'; pos ends after the closing quote.
std::string unquote(std::string_view s, size_t& pos, int lineNo) {
    // Undoes quote(): for "a\"b"= the result is a"b and pos is left at the equals sign. A
    // backslash with nothing after it leaves the loop and is reported as a missing closing quote.
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++pos == s.size()) break;
        switch (s[pos]) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case '0':
                out += '\0';
                break;
            default:
                throw ParseError(lineNo,
                                 std::string("unknown escape \\") + s[pos] + " in a string");
        }
    }
    throw ParseError(lineNo, "a string without its closing quote");
}

// Checks a line of hex bytes ("41,00,\"); true when the value goes on in the next line.
bool checkHexBytes(std::string_view data, int lineNo) {
    data = trimRight(data);
    // The backslash comes off before the comma is looked at, as it alone allows a comma at the
    // end: "41,00,\" returns true, "41,00," throws. An empty list is accepted as a value of no
    // bytes.
    bool more = !data.empty() && data.back() == '\\';
    if (more) data.remove_suffix(1);
    data = trimRight(data);
    if (data.empty()) return more;
    if (data.back() == ',') {
        if (!more) throw ParseError(lineNo, "a list of hex bytes ends with a comma");
        data.remove_suffix(1);
    }
    size_t start = 0;
    while (true) {
        size_t comma = data.find(',', start);
        // Blanks around a byte are allowed and one digit will do, so "a, 0b" holds two bytes;
        // "41,,42" fails on the empty piece between its commas.
        std::string_view byte = trimRight(
            trimLeft(data.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (byte.empty() || byte.size() > 2 || !std::all_of(byte.begin(), byte.end(), isHexDigit))
            throw ParseError(lineNo, "\"" + std::string(byte) + "\" is not a hex byte");
        if (comma == std::string_view::npos) return more;
        start = comma + 1;
    }
}

bool isOurKeyHeader(std::string_view line) {
    line = trimRight(trimLeft(line));
    // The length test keeps a lone "[" from counting as both brackets, and size() - 2 from
    // wrapping around.
    return line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
           equalsNoCase(line.substr(1, line.size() - 2), kSettingsKeyPath);
}

// Expects a code point up to 0x10FFFF that is no surrogate, as utf16leToUtf8() ensures. The first
// byte tells the length and each later one carries six bits: 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string quote(std::string_view bytes) {
    // unquote() knows these five escapes and no other, so one added here must be added there too.
    std::string out = "\"";
    for (char c : bytes) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            // A line break cannot stand in a REGEDIT4 line, and a NUL is no text.
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                out += c;
        }
    }
    out += '"';
    return out;
}

std::string utf16leToUtf8(std::string_view bytes) {
    std::string out;
    int lineNo = 1;
    // Low byte first, and unsigned before the shift, so a byte from 0x80 up does not spread its
    // sign bit. The even size checked below keeps i + 1 inside.
    auto unit = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    };
    if (bytes.size() % 2 != 0) throw ParseError(1, "UTF-16 text of an odd number of bytes");
    for (size_t i = 0; i < bytes.size(); i += 2) {
        uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp < 0xDC00) {
            // A high surrogate at the very end gets 0 for its partner, which the range test
            // rejects. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra
            // step of i keeps the low half from being read as a unit of its own.
            uint32_t low = i + 3 < bytes.size() ? unit(i + 2) : 0;
            if (low < 0xDC00 || low >= 0xE000)
                throw ParseError(lineNo, "a broken UTF-16 surrogate pair");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (cp >= 0xDC00 && cp < 0xE000) {
            throw ParseError(lineNo, "a broken UTF-16 surrogate pair");
        }
        if (cp == '\n') ++lineNo;
        appendUtf8(out, cp);
    }
    return out;
}

namespace {

// A string and the view of it a document reads, in one allocation.
struct OwnedText {
    // `view` points into this object's own string, so the object must stay where it was made.
    // `text` is declared first and is therefore ready when `view` is built from it.
    explicit OwnedText(std::string&& bytes) : text(std::move(bytes)), view(text) {}
    std::string text;
    std::string_view view;
};

std::shared_ptr<const std::string_view> own(std::string&& bytes) {
    auto owned = std::make_shared<const OwnedText>(std::move(bytes));
    // Points at the view but shares ownership of the whole OwnedText, so the string lives as long
    // as any copy of this pointer.
    return std::shared_ptr<const std::string_view>(owned, &owned->view);
}

}  // namespace

// The first line and one blank line: what a file without values is written as.
Document::Document()
    : text_(own(std::string(kRegedit4) + "\n\n")), before_{text_->size() - 1, text_->size()} {}

Document Document::parse(std::string_view bytes) { return parseTaking(std::string(bytes)); }

Document Document::parseTaking(std::string&& bytes) { return parseShared(own(std::move(bytes))); }

Document Document::parseShared(std::shared_ptr<const std::string_view> text) {
    const std::string_view bytes = *text;
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return parseText(own(utf16leToUtf8(bytes.substr(2))), 0);
    // The mark is stepped over, not cut off: the text stays shared and offsets still count from
    // its first byte.
    const size_t start = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    return parseText(std::move(text), start);
}

Document Document::parseText(std::shared_ptr<const std::string_view> text, size_t start) {
    // Blank text stops here, since parseLines() would reject it for its first line.
    if (isBlank(text->substr(start))) return Document();
    Document doc;
    doc.text_ = std::move(text);
    TextLines lines(*doc.text_, start);
    parseLines(doc, lines);
    return doc;
}

std::optional<Document> Document::parseStreamed(std::shared_ptr<const std::string_view> text,
                                                const std::function<size_t(char*, size_t)>& read) {
    StreamedLines lines(read);
    const std::string_view head = lines.peek(3);
    // A UTF-16 export is converted whole; an empty one is no document to stream.
    if (head.substr(0, 2) == "\xFF\xFE" || head.empty()) return std::nullopt;
    if (head == "\xEF\xBB\xBF") lines.skip(3);
    Document doc;
    doc.text_ = std::move(text);
    // A blank first line: a blank file, or no registry file, as the whole text tells.
    if (!lines.more() || isBlank(lines.peekLine())) return std::nullopt;
    parseLines(doc, lines);
    // The ranges were measured in the streamed bytes but will index `text`, so both must have the
    // same length.
    if (!doc.keptAsRead() || lines.pos() != doc.text_->size()) return std::nullopt;
    return doc;
}

template <class Lines>
void Document::parseLines(Document& doc, Lines& lines) {
    size_t lineBegin = 0;
    bool lineClean = false;
    const std::string_view first = trimRight(lines.next(lineBegin, lineClean));
    if (first != kRegedit4 && first != kRegedit5)
        throw ParseError(
            1, "not a registry file: the first line must be REGEDIT4 or " + std::string(kRegedit5));
    // The first line stays out of the ranges because formatInto() writes its own. This also
    // replaces the range the default constructor set for its own text.
    doc.before_ = {lines.pos(), lines.pos()};

    // Lines outside the key stay where they are in the text: the ranges only grow.
    const auto keepOutside = [&doc](size_t begin, size_t end, bool clean) {
        // A range grows while the next line starts where it ended. A later section of our key
        // leaves a gap, as its lines become entries, and the next outside line opens a new range.
        Range* range = &doc.before_;
        if (doc.hasKey_) {
            if (doc.after_.empty() || doc.after_.back().end != begin)
                doc.after_.push_back({begin, begin});
            range = &doc.after_.back();
        }
        range->end = end;
        range->clean = range->clean && clean;
    };
    // Where each name already stands, so a key of many values is read in one pass.
    std::unordered_map<std::string, size_t> seen;
    bool inKey = false;
    int lineNo = 1;
    while (lines.more()) {
        size_t lineStart = 0;
        bool clean = false;
        const std::string_view line = lines.next(lineStart, clean);
        const size_t pos = lines.pos();
        ++lineNo;
        const std::string_view t = trimRight(trimLeft(line));
        if (!t.empty() && t.front() == '[') {
            // Decides for all lines up to the next header. Another key's header falls through and
            // is kept as an outside line.
            inKey = isOurKeyHeader(t);
            if (inKey) {
                // A second section of the same key adds to the first, as an import would.
                if (!doc.hasKey_) doc.keyHeader_ = line;
                doc.hasKey_ = true;
                continue;
            }
        }
        if (!inKey) {
            if (!doc.hasKey_) doc.beforeEndsBlank_ = t.empty();
            keepOutside(lineStart, pos, clean);
            continue;
        }
        Entry entry;
        // `line` is kept rather than `t`, so blanks at its start survive.
        entry.lines.emplace_back(line);
        // Comments and blank lines become entries without a value: findEntry() passes over them
        // and formatInto() writes them in their place.
        if (t.empty() || t.front() == ';') {
            doc.entries_.push_back(std::move(entry));
            continue;
        }
        if (t.front() != '"' && t.front() != '@')
            throw ParseError(lineNo, "expected a value, a comment or a [key] line");

        Value value;
        size_t at = 0;
        if (t.front() == '@') {
            at = 1;
        } else {
            value.name = unquote(t, at, lineNo);
        }
        std::string_view rest = trimLeft(t.substr(at));
        if (rest.empty() || rest.front() != '=')
            throw ParseError(lineNo, "expected = after the value's name");
        rest = trimLeft(rest.substr(1));

        if (!rest.empty() && rest.front() == '"') {
            at = 0;
            value.kind = ValueKind::String;
            value.text = unquote(rest, at, lineNo);
            if (!trimLeft(rest.substr(at)).empty())
                throw ParseError(lineNo, "text after the closing quote");
        } else if (startsWithNoCase(rest, "dword:")) {
            std::string_view digits = rest.substr(6);
            // Checked before std::stoul, which would also take a sign or 0x and throws exceptions
            // other than ParseError. Eight digits reach at most ffffffff, which fits.
            if (digits.empty() || digits.size() > 8 ||
                !std::all_of(digits.begin(), digits.end(), isHexDigit))
                throw ParseError(lineNo, "a dword needs one to eight hex digits");
            value.kind = ValueKind::Dword;
            value.dword = static_cast<uint32_t>(std::stoul(std::string(digits), nullptr, 16));
        } else if (startsWithNoCase(rest, "hex")) {
            std::string_view type = rest.substr(3);
            if (!type.empty() && type.front() == '(') {
                size_t close = type.find(')');
                // Without a closing parenthesis the length is 0, so nothing is computed from npos.
                // "hex(2):41,00" gives the digits "2" and leaves ":41,00".
                std::string_view digits =
                    type.substr(1, close == std::string_view::npos ? 0 : close - 1);
                if (close == std::string_view::npos || digits.empty() ||
                    !std::all_of(digits.begin(), digits.end(), isHexDigit))
                    throw ParseError(lineNo, "a hex(type) needs a hex type number");
                type = type.substr(close + 1);
            }
            if (type.empty() || type.front() != ':')
                throw ParseError(lineNo, "expected : after hex");
            // The type number and the bytes are checked but not stored in the value; they live on
            // only in entry.lines.
            value.kind = ValueKind::Other;
            bool more = checkHexBytes(type.substr(1), lineNo);
            while (more) {
                if (!lines.more())
                    throw ParseError(lineNo, "the value goes on past the end of the file");
                const std::string_view next = lines.next(lineBegin, lineClean);
                ++lineNo;
                if (trimLeft(next).empty())
                    throw ParseError(lineNo, "expected the value's continuation");
                entry.lines.emplace_back(next);
                more = checkHexBytes(trimLeft(next), lineNo);
            }
        } else if (rest == "-") {
            throw ParseError(lineNo, "a value deletion (=-) has no place in a settings file");
        } else {
            throw ParseError(lineNo, "unknown kind of value (expected \"text\", dword: or hex:)");
        }

        entry.value = std::move(value);
        // The index stays right because parsing only appends to entries_ or overwrites in place.
        // If "A" is entry 0 and "a" comes later, the second takes over place 0 with its own
        // spelling and lines.
        const auto [same, added] =
            seen.try_emplace(lowerAsciiCopy(entry.value->name), doc.entries_.size());
        if (!added) {
            doc.entries_[same->second] = std::move(entry);  // the later one wins, as on import
        } else {
            doc.entries_.push_back(std::move(entry));
        }
    }
}

bool Document::keptAsRead() const {
    return before_.clean &&
           std::all_of(after_.begin(), after_.end(), [](const Range& r) { return r.clean; });
}

void Document::shareText(std::shared_ptr<const std::string_view> same) {
    // An equal size keeps the ranges in bounds; that the bytes are the same is up to the caller.
    // After a UTF-16 export this is the size of the converted text.
    if (!same || same->size() != text_->size())
        throw std::invalid_argument("a document's text can only be swapped for the same bytes");
    text_ = std::move(same);
}

std::string Document::format() const {
    std::string out;
    formatInto([&out](std::string_view piece) { out += piece; });
    return out;
}

void Document::formatInto(const std::function<void(std::string_view)>& write) const {
    write("REGEDIT4\n");
    const std::string_view before = bytes(before_);
    writeRange(before_, write);
    // Values were set in a document without the key's section, so one is made up here. If they
    // were all removed again, no header is written.
    const bool newKey = !hasKey_ && !entries_.empty();
    if (hasKey_ || newKey) {
        if (newKey) {
            // A blank line between the last line and the new key, unless that one is blank.
            if (!before.empty() && !beforeEndsBlank_) write("\n");
            write("[");
            write(kSettingsKeyPath);
            write("]\n");
        } else {
            write(keyHeader_);
            write("\n");
        }
        std::string line;
        for (const auto& entry : entries_) {
            // set() clears the lines, and only then is the value written out from its fields.
            // ValueKind::Other has no such form, which is why set() refuses it.
            if (!entry.lines.empty()) {
                for (const auto& kept : entry.lines) {
                    write(kept);
                    write("\n");
                }
                continue;
            }
            const Value& v = *entry.value;
            line = v.name.empty() ? std::string("@") : quote(v.name);
            line += '=';
            if (v.kind == ValueKind::Dword) {
                // "dword:", eight digits and the closing NUL take 15 characters; 255 is written as
                // dword:000000ff.
                char digits[16];
                std::snprintf(digits, sizeof digits, "dword:%08x", static_cast<unsigned>(v.dword));
                line += digits;
            } else {
                line += quote(v.text);
            }
            line += '\n';
            write(line);
        }
        if (newKey) write("\n");
    }
    for (const Range& r : after_) writeRange(r, write);
}

void Document::writeRange(Range r, const std::function<void(std::string_view)>& write) const {
    // Goes out in one piece, possibly an empty one. Otherwise it ends in an LF, so what follows
    // starts on a line of its own.
    if (r.clean) {
        write(bytes(r));
        return;
    }
    const std::string_view all = *text_;
    for (size_t pos = r.begin; pos < r.end;) {
        // `pos` is copied in as the start before lineAt() moves it on. "a \r\nb" comes out as
        // "a\nb\n", the last line gaining an LF.
        write(lineAt(all, pos, pos));
        write("\n");
    }
}

std::vector<Document::Entry>::iterator Document::findEntry(std::string_view name) {
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.value && equalsNoCase(e.value->name, name);
    });
}

const Value* Document::find(std::string_view name) const {
    // findEntry() changes nothing, so the cast only spares a const twin of it. The pointer
    // returned leads into entries_ and must not be used after a later set() or remove().
    auto it = const_cast<Document*>(this)->findEntry(name);
    return it == entries_.end() ? nullptr : &*it->value;
}

bool Document::set(Value value) {
    if (value.kind == ValueKind::Other)
        throw std::invalid_argument("only dword and string values can be set");
    auto it = findEntry(value.name);
    if (it != entries_.end()) {
        const Value& old = *it->value;
        // The same value again keeps its line as it was, and the file need not be written.
        if (old.kind == value.kind &&
            (value.kind == ValueKind::Dword ? old.dword == value.dword : old.text == value.text))
            return false;
        value.name = it->value->name;
        it->value = std::move(value);
        it->lines.clear();
        return true;
    }
    // After the last line that is not blank, so the section's closing blank line stays last.
    auto at = entries_.end();
    // With a value, a comment and a blank line, the new entry goes between the comment and the
    // blank one.
    while (at != entries_.begin()) {
        const auto& prev = *(at - 1);
        if (prev.value || (!prev.lines.empty() && !trimLeft(prev.lines.front()).empty())) break;
        --at;
    }
    entries_.insert(at, Entry{std::move(value), {}});
    return true;
}

bool Document::remove(std::string_view name) {
    auto it = findEntry(name);
    if (it == entries_.end()) return false;
    // Takes all lines of the value with it, continuations included; comments beside it are entries
    // of their own and stay.
    entries_.erase(it);
    return true;
}

}  // namespace kelvari::regedit
