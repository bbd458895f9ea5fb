#pragma once
// Small text files (the kernel's tables under /proc and /sys among them) read and taken apart
// with plain calls: a C++ stream sets up the library's locales, which costs a short run such as
// kelvarictl's tune more than all its work.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvari {

// The file's whole text; nothing when it cannot be opened or read.
std::optional<std::string> readTextFile(const std::string& path);
// The text's lines without their line ends (a last line without one counts).
std::vector<std::string_view> textLines(std::string_view text);
// The text up to its first line end.
std::string_view firstLine(std::string_view text);
// The words of a line between blanks and tabs.
std::vector<std::string_view> lineFields(std::string_view line);
// The digits of `name` when it is `prefix`, one or more digits and `suffix`, and nothing else.
std::optional<std::string_view> digitsBetween(std::string_view name, std::string_view prefix,
                                              std::string_view suffix);

}  // namespace kelvari
