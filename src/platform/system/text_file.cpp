/*
 * Reads a file whole and cuts text into lines, words and numbers. The cutting functions return
 * views into the text they were given, so that text must outlive the results.
 */
#include "platform/system/text_file.h"

#include <cstdio>

namespace kelvari {

std::optional<std::string> readTextFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    // fread() returns 0 both at the end and on an error. The flag tells them apart and must be
    // read before fclose() ends the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return text;
}

std::vector<std::string_view> textLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // A final line end adds no empty line: "a\nb\n" gives two lines, while "a\n\n" gives "a"
        // and an empty one.
        if (end == text.npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view firstLine(std::string_view text) { return text.substr(0, text.find('\n')); }

std::vector<std::string_view> lineFields(std::string_view line) {
    std::vector<std::string_view> fields;
    constexpr std::string_view blanks = " \t\r";
    for (size_t start = line.find_first_not_of(blanks); start != line.npos;) {
        const size_t end = line.find_first_of(blanks, start);
        // At the line's last word end is npos, and substr() clamps the huge count to what is left.
        fields.push_back(line.substr(start, end - start));
        start = end == line.npos ? end : line.find_first_not_of(blanks, end);
    }
    return fields;
}

std::optional<std::string_view> digitsBetween(std::string_view name, std::string_view prefix,
                                              std::string_view suffix) {
    // Demanding a longer name than both parts together guarantees at least one digit and keeps
    // prefix and suffix from overlapping.
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
        return std::nullopt;
    const std::string_view digits =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    for (const char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    return digits;
}

}  // namespace kelvari
