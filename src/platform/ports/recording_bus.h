#pragma once
// Records every access; reads are served from a given list, the last one repeating
// (0xFF when the list is empty). Optionally forwards to another bus and records its answers.
// One that does not keep (a run nobody traces) answers and forwards the same and records
// nothing: hours of scanning must not pile up every access in memory.
#include <mutex>
#include <vector>

#include "platform/ports/port_bus.h"
#include "platform/ports/port_trace.h"

namespace kelvari {

class RecordingBus : public PortBus {
  public:
    explicit RecordingBus(std::vector<uint8_t> reads = {}, PortBus* forward = nullptr,
                          bool keep = true);

    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    void pause(int32_t count) override;
    void endOperation() override;

    void setReads(std::vector<uint8_t> reads);
    std::vector<PortEvent> events() const;
    // Only the events from index first on: a caller that follows the recording as it grows
    // copies each event once.
    std::vector<PortEvent> eventsSince(size_t first) const;
    // The events so far, which the recording then forgets: a trace printed as it goes.
    std::vector<PortEvent> takeEvents();
    // Indexes into events() where a card operation ended.
    std::vector<size_t> operationEnds() const;
    std::vector<uint8_t> writtenValues() const;
    void clear();

  private:
    mutable std::mutex mutex_;  // the tests read it from another thread
    std::vector<uint8_t> reads_;
    size_t nextRead_ = 0;
    PortBus* forward_;
    bool keep_;
    std::vector<PortEvent> events_;
    std::vector<size_t> ends_;
};

}  // namespace kelvari
