/*
 * Passes card accesses on to the inner bus and appends a line for each to a log file. The inner
 * bus goes first, so a failing log cannot hold back a card access. Results of the file calls after
 * opening run through check, which reports the first failure and stays silent afterwards.
 */
#include "platform/ports/port_log_bus.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/ports/port_trace.h"

namespace kelvari {

namespace {
// A link in the log's place is not followed: the program may run as root, and the path given
// is overwritten.
FILE* openLog(const std::string& path) {
#ifndef _WIN32
    // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a symbolic link; the
    // constructor turns that errno into its own message.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "w");
    // fdopen takes over the descriptor only when it succeeds.
    if (!file) ::close(fd);
    return file;
#else
    return std::fopen(path.c_str(), "w");
#endif
}
}  // namespace

PortLogBus::PortLogBus(PortBus* inner, const std::string& path, ErrorSink onError)
    : inner_(inner),
      path_(path),
      onError_(
          onError ? std::move(onError)
                  : [](const std::string& m) { std::fprintf(stderr, "kelvari: %s\n", m.c_str()); }),
      file_(openLog(path)) {
    // Throwing here skips the destructor, so fclose is not reached with a null file.
    if (!file_)
        throw std::runtime_error("Cannot write the port log " + path + ": " +
                                 (errno == ELOOP ? std::string("it is a symbolic link, which is "
                                                               "not followed")
                                                 : std::strerror(errno)));
}

// Closing writes out what is still buffered, so a full disk may first show up here. The error sink
// must still be usable at this point.
PortLogBus::~PortLogBus() { check(std::fclose(file_) == 0); }

// The first failure is told; the log is incomplete from there on.
void PortLogBus::check(bool ok) {
    // Later lines are still attempted after a failure, but it is not reported again.
    if (ok || failed_) return;
    failed_ = true;
    onError_("Cannot write the port log " + path_ + ": " + std::strerror(errno));
}

void PortLogBus::log(const std::string& line) {
    check(std::fputs(line.c_str(), file_) >= 0 && std::fputc('\n', file_) != EOF);
}

uint8_t PortLogBus::read(uint16_t port) {
    const uint8_t value = inner_->read(port);
    log(formatPortEvent(PortEvent::in(port, value)));
    return value;
}

void PortLogBus::write(uint16_t port, uint8_t value) {
    inner_->write(port, value);
    log(formatPortEvent(PortEvent::out(port, value)));
}

void PortLogBus::pause(int32_t count) {
    inner_->pause(count);
    log(formatPortEvent(PortEvent::pauseFor(count)));
}

void PortLogBus::endOperation() {
    inner_->endOperation();
    // Empties the buffer once per operation instead of once per line.
    check(std::fflush(file_) == 0);
}

}  // namespace kelvari
