#pragma once
// The settings file's text: the REGEDIT4 format of regedit, so a file exported on Windows can be
// brought over as it is. Only the program's own key is understood value by value; its comments
// and values of types the program never writes are kept line for line, and everything outside
// it (other keys, however many) is held as ranges of the file's text, never split into lines,
// and written back as the very bytes read (only line endings of CR or trailing blanks are made
// plain LF, as in our key). Pure text work: no files here.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings/settings_store.h"

namespace kelvari::regedit {

// Far above what the program writes (20 names of a full edit box each), far below what would
// exhaust memory: a bigger settings file is not read.
inline constexpr size_t kMaxFileBytes = size_t(16) << 20;

// Text that is not a registry file; line counts from 1.
class ParseError : public std::runtime_error {
  public:
    ParseError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
    int line() const { return line_; }

  private:
    int line_;
};

enum class ValueKind { Dword, String, Other };

struct Value {
    std::string name;  // bytes as given; "" is the key's default value, written @
    ValueKind kind = ValueKind::Dword;
    uint32_t dword = 0;  // ValueKind::Dword
    std::string text;    // ValueKind::String, bytes as given
};

class Document {
  public:
    // An empty file with no values.
    Document();

    // Reads a file's bytes: "REGEDIT4" (bytes taken as they are: UTF-8 on Linux, the ANSI code
    // page of a Windows export) or "Windows Registry Editor Version 5.00" in UTF-16LE with its
    // byte order mark (turned into UTF-8). An empty file reads as a document without values.
    // The document keeps the text; parseTaking() keeps the very bytes given, no second copy,
    // and parseShared() bytes held elsewhere (a file's mapping) for as long as it lives.
    // Copies of a document share its text.
    static Document parse(std::string_view bytes);
    static Document parseTaking(std::string&& bytes);
    static Document parseShared(std::shared_ptr<const std::string_view> bytes);
    // Parses the text as `read` gives it, a piece at a time (as read(2) does, 0 at its end),
    // keeping none of it but our key's lines: `text` is the same bytes held elsewhere (a mapping
    // of the file), which the parse does not touch. None when the text must be read whole: not
    // REGEDIT4 in UTF-8, blank first line, or a line ending to make plain outside our key.
    static std::optional<Document> parseStreamed(std::shared_ptr<const std::string_view> text,
                                                 const std::function<size_t(char*, size_t)>& read);

    // Always REGEDIT4 in UTF-8, also for a file that was read as a UTF-16 export: regedit
    // imports REGEDIT4 too, and the rest of the file stays plain text we can diff and edit.
    std::string format() const;
    // The same text in pieces, in order, for writing without putting it together first.
    void formatInto(const std::function<void(std::string_view)>& write) const;
    // The size of the text the document holds.
    size_t textSize() const { return text_->size(); }
    // Whether everything outside the key is written back as the very bytes of the text (no line
    // ending or trailing blank to make plain): each such piece formatInto() gives is a view
    // into the text.
    bool keptAsRead() const;
    // The text from now on held elsewhere, as the same bytes (a mapping of the file it was read
    // from); throws std::invalid_argument when the size differs.
    void shareText(std::shared_ptr<const std::string_view> same);

    // Value names match without regard to ASCII case, as in the registry.
    const Value* find(std::string_view name) const;
    // Replaces the value of that name where it stands (keeping the stored spelling of the name),
    // or adds it after the key's last value. The same value again changes nothing: false.
    bool set(Value value);
    // False when there was no such value.
    bool remove(std::string_view name);

  private:
    // A line of the key's section: a value, or a comment or blank line kept as read.
    struct Entry {
        std::optional<Value> value;
        // The text as read, written back while the program has not set the value.
        std::vector<std::string> lines;
    };
    // Bytes [begin, end) of text_. A clean range's lines all end in a bare LF: it is written as
    // it is; any other is written line by line with its line endings made plain.
    struct Range {
        size_t begin = 0;
        size_t end = 0;
        bool clean = true;
    };
    std::vector<Entry>::iterator findEntry(std::string_view name);
    static Document parseText(std::shared_ptr<const std::string_view> text, size_t start);
    template <class Lines>
    static void parseLines(Document& doc, Lines& lines);
    std::string_view bytes(Range r) const { return text_->substr(r.begin, r.end - r.begin); }
    void writeRange(Range r, const std::function<void(std::string_view)>& write) const;

    // What was read, after the first line's conversion to UTF-8; never null.
    std::shared_ptr<const std::string_view> text_;
    Range before_;  // between the first line and the key's section (all of it without one)
    bool beforeEndsBlank_ = true;  // its last line is blank (told by the parse: the text may be
                                   // a mapping nothing reads)
    bool hasKey_ = false;
    std::string keyHeader_;
    std::vector<Entry> entries_;
    std::vector<Range> after_;  // after the key's section, around any later section of it
};

// Exposed for the tests.
std::string quote(std::string_view bytes);
std::string utf16leToUtf8(std::string_view bytes);

}  // namespace kelvari::regedit
