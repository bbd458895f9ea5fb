/*
 * Records port events in memory while forwarding them to another bus or answering reads from a
 * prepared list. Calls to the forwarded bus are made before mutex_ is taken; the lock guards the
 * events, the operation ends and the read list with its position.
 */
#include "platform/ports/recording_bus.h"

namespace kelvari {

RecordingBus::RecordingBus(std::vector<uint8_t> reads, PortBus* forward, bool keep)
    : reads_(std::move(reads)), forward_(forward), keep_(keep) {}

uint8_t RecordingBus::read(uint16_t port) {
    // The forwarded bus answers outside our lock; the list is read under it.
    const uint8_t forwarded = forward_ ? forward_->read(port) : 0xFF;
    std::lock_guard lock(mutex_);
    uint8_t value = forwarded;
    if (!forward_ && !reads_.empty()) {
        // Once the list is used up its last value repeats: {1, 2} answers 1, 2, 2, 2. An empty
        // list answers 0xFF.
        value = reads_[nextRead_ < reads_.size() ? nextRead_ : reads_.size() - 1];
        if (nextRead_ < reads_.size()) ++nextRead_;
    }
    if (keep_) events_.push_back(PortEvent::in(port, value));
    return value;
}

void RecordingBus::write(uint16_t port, uint8_t value) {
    if (forward_) forward_->write(port, value);
    std::lock_guard lock(mutex_);
    if (keep_) events_.push_back(PortEvent::out(port, value));
}

void RecordingBus::pause(int32_t count) {
    if (forward_) forward_->pause(count);
    std::lock_guard lock(mutex_);
    if (keep_) events_.push_back(PortEvent::pauseFor(count));
}

void RecordingBus::endOperation() {
    if (forward_) forward_->endOperation();
    std::lock_guard lock(mutex_);
    // Stores the event count so far, one past the operation's last event: operations of 3 and 2
    // events give 3 and 5.
    if (keep_) ends_.push_back(events_.size());
}

void RecordingBus::setReads(std::vector<uint8_t> reads) {
    std::lock_guard lock(mutex_);
    reads_ = std::move(reads);
    nextRead_ = 0;
}

std::vector<PortEvent> RecordingBus::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<PortEvent> RecordingBus::eventsSince(size_t first) const {
    std::lock_guard lock(mutex_);
    // Without this check a start beyond the end would form an invalid iterator.
    if (first >= events_.size()) return {};
    return std::vector<PortEvent>(events_.begin() + std::ptrdiff_t(first), events_.end());
}

std::vector<PortEvent> RecordingBus::takeEvents() {
    std::lock_guard lock(mutex_);
    std::vector<PortEvent> taken;
    taken.swap(events_);
    // The ends index into the events just taken, so they must go too. Doing both under one lock
    // loses no event recorded in between.
    ends_.clear();
    return taken;
}

std::vector<size_t> RecordingBus::operationEnds() const {
    std::lock_guard lock(mutex_);
    return ends_;
}

std::vector<uint8_t> RecordingBus::writtenValues() const {
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> out;
    for (const auto& e : events_)
        if (e.kind == PortEvent::Kind::Out) out.push_back(e.value);
    return out;
}

// Leaves the read list and its position alone, so answers go on where they were.
void RecordingBus::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    ends_.clear();
}

}  // namespace kelvari
