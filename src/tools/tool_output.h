#pragma once
// Where kelvarictl's text goes: a C++ stream (the tests' string streams), or a file descriptor
// written directly. A C++ stream sets up the library's locales when it is made, which costs a
// short run such as a tune more than its work: the program's own output makes no stream.
#include <charconv>
#include <concepts>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kelvari {

class ToolOutput {
  public:
    // Everything goes to the stream, which says whether it was written.
    explicit ToolOutput(std::ostream& stream) : stream_(&stream) {}
    // Written to fd once a line ends when lineBuffered (the errors), else once a block is
    // full and at flush.
    ToolOutput(int fd, bool lineBuffered) : fd_(fd), lineBuffered_(lineBuffered) {}
    ~ToolOutput() { flush(); }
    ToolOutput(const ToolOutput&) = delete;
    ToolOutput& operator=(const ToolOutput&) = delete;

    ToolOutput& operator<<(std::string_view text);
    ToolOutput& operator<<(const char* text) { return *this << std::string_view(text); }
    ToolOutput& operator<<(const std::string& text) { return *this << std::string_view(text); }
    ToolOutput& operator<<(char c) { return *this << std::string_view(&c, 1); }
    // Numbers as digits; a byte-sized type would be a character to a stream: none is taken.
    template <std::integral Number>
    requires(sizeof(Number) > 1 && !std::same_as<Number, bool>) ToolOutput& operator<<(Number n) {
        char text[24];
        const auto end = std::to_chars(text, text + sizeof text, n).ptr;
        return *this << std::string_view(text, size_t(end - text));
    }

    // Writes what is held. False once any write failed (a full disk, a closed pipe).
    bool flush();
    explicit operator bool() const;

  private:
    bool writeHeld();

    std::ostream* stream_ = nullptr;
    int fd_ = -1;
    bool lineBuffered_ = false;
    bool failed_ = false;
    std::string held_;
};

}  // namespace kelvari
