/*
 * Drives a card family through the dispatch onto a recording bus with no simulated card attached,
 * and builds the event list to compare it with. Trace methods return the trace itself, so an
 * expected sequence reads as one chain.
 */
#pragma once
// A card driven through the dispatch onto a recording bus, and a builder for the expected trace.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "platform/ports/port_trace.h"
#include "platform/ports/recording_bus.h"

namespace kelvari {

// GoogleTest finds this by argument-dependent lookup and prints readable events when a comparison
// fails.
inline void PrintTo(const PortEvent& e, std::ostream* os) { *os << formatPortEvent(e); }

struct CardBench {
    explicit CardBench(int32_t card, uint16_t port = 0x350) {
        dispatch.setCard(card);
        dispatch.setPort(port);
    }
    // Reads the port back from the state, so a Trace built from it follows a later setPort.
    uint16_t base() const { return state.Port.load(); }

    RecordingBus bus;
    PortAccess io{&bus};
    RadioState state;
    CardDispatch dispatch{state, io};
};

class Trace {
  public:
    explicit Trace(uint16_t base) : base_(base) {}

    Trace& out(std::initializer_list<uint8_t> values) {
        for (uint8_t v : values) events_.push_back(PortEvent::out(base_, v));
        return *this;
    }
    // Reads take an offset while writes go to the base itself: with base 0x350, in(1, v) expects a
    // read at 0x351.
    Trace& in(uint16_t offset, uint8_t value) {
        events_.push_back(PortEvent::in(uint16_t(base_ + offset), value));
        return *this;
    }
    Trace& pause(int32_t count) {
        events_.push_back(PortEvent::pauseFor(count));
        return *this;
    }
    Trace& repeat(int times, const std::function<void(Trace&)>& body) {
        for (int i = 0; i < times; ++i) body(*this);
        return *this;
    }
    // The reference is valid only while the Trace lives, so copy the events out of a temporary
    // chain.
    const std::vector<PortEvent>& events() const { return events_; }

  private:
    uint16_t base_;
    std::vector<PortEvent> events_;
};

// "0101" for the bits of value from bit `from` down to bit `to`.
inline std::string bitsOf(uint64_t value, int from, int to) {
    std::string s;
    // Highest bit first: bitsOf(0xA, 3, 0) gives "1010". It is empty when from is below to, and
    // from must stay under 64.
    for (int i = from; i >= to; --i) s += ((value >> i) & 1u) ? '1' : '0';
    return s;
}

inline std::vector<uint8_t> outValues(const std::vector<PortEvent>& events) {
    std::vector<uint8_t> out;
    for (const auto& e : events)
        if (e.kind == PortEvent::Kind::Out) out.push_back(e.value);
    return out;
}

}  // namespace kelvari
