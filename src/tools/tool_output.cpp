/*
 * Sends text either to a C++ stream or, gathered in one held string, to a file descriptor. Held
 * text is written when a block is full, when a line ends in line-buffered use, or at flush; the
 * first failed write drops it and stops later writes.
 */
#include "tools/tool_output.h"

#include <cerrno>
#include <ostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kelvari {

namespace {

constexpr size_t kBlock = 4096;

long writeSome(int fd, const char* data, size_t size) {
#ifdef _WIN32
    return ::_write(fd, data, unsigned(size));
#else
    return ::write(fd, data, size);
#endif
}

}  // namespace

ToolOutput& ToolOutput::operator<<(std::string_view text) {
    if (stream_) {
        stream_->write(text.data(), std::streamsize(text.size()));
        return *this;
    }
    held_.append(text);
    if (held_.size() >= kBlock || (lineBuffered_ && text.find('\n') != text.npos)) writeHeld();
    return *this;
}

bool ToolOutput::writeHeld() {
    size_t done = 0;
    while (!failed_ && done < held_.size()) {
        // A write may take part of the text: 4096 held and 1000 taken leave 3096 for the next
        // round.
        const long n = writeSome(fd_, held_.data() + done, held_.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            failed_ = true;
    }
    held_.clear();
    return !failed_;
}

bool ToolOutput::flush() {
    if (stream_) return bool(stream_->flush());
    return writeHeld();
}

ToolOutput::operator bool() const { return stream_ ? bool(*stream_) : !failed_; }

}  // namespace kelvari
