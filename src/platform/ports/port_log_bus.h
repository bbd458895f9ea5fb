#pragma once
// Wraps the bus in use and writes every access to a file in the trace format; each line is
// out by the end of its card operation.
#include <cstdio>
#include <functional>
#include <string>

#include "platform/ports/port_bus.h"

namespace kelvari {

class PortLogBus : public PortBus {
  public:
    // Told once when the log could not be written (a full disk): the card operations go on,
    // the log is incomplete from there on. The program prints it on stderr.
    using ErrorSink = std::function<void(const std::string& message)>;

    // Throws std::runtime_error when the file cannot be opened.
    PortLogBus(PortBus* inner, const std::string& path, ErrorSink onError = {});
    ~PortLogBus() override;
    PortLogBus(const PortLogBus&) = delete;
    PortLogBus& operator=(const PortLogBus&) = delete;

    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    void pause(int32_t count) override;
    void endOperation() override;

  private:
    void log(const std::string& line);
    void check(bool ok);
    PortBus* inner_;
    std::string path_;
    ErrorSink onError_;
    std::FILE* file_;
    bool failed_ = false;
};

}  // namespace kelvari
