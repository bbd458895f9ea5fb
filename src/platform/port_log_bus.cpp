/*
 * Passes each access to the inner bus first and logs it after, so a read's line can carry the
 * value that came back; lines collect in the stdio buffer until endOperation flushes them.
 */
#include "platform/port_log_bus.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/port_trace.h"

namespace kelvari {

PortLogBus::PortLogBus(PortBus* inner, const std::string& path)
    : inner_(inner), file_(std::fopen(path.c_str(), "w")) {
    if (!file_)
        throw std::runtime_error("Cannot write the port log " + path + ": " + std::strerror(errno));
}

// file_ is never null here: when the open fails the constructor throws, and the destructor does
// not run.
PortLogBus::~PortLogBus() { std::fclose(file_); }

void PortLogBus::log(const std::string& line) {
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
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
    std::fflush(file_);
}

}  // namespace kelvari
