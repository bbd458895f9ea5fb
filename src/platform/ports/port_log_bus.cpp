#include "platform/ports/port_log_bus.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/ports/port_trace.h"

namespace kelvari {

PortLogBus::PortLogBus(PortBus* inner, const std::string& path, ErrorSink onError)
    : inner_(inner),
      path_(path),
      onError_(
          onError ? std::move(onError)
                  : [](const std::string& m) { std::fprintf(stderr, "kelvari: %s\n", m.c_str()); }),
      file_(std::fopen(path.c_str(), "w")) {
    if (!file_)
        throw std::runtime_error("Cannot write the port log " + path + ": " + std::strerror(errno));
}

PortLogBus::~PortLogBus() { check(std::fclose(file_) == 0); }

// The first failure is told; the log is incomplete from there on.
void PortLogBus::check(bool ok) {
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
    check(std::fflush(file_) == 0);
}

}  // namespace kelvari
