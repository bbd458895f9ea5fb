#pragma once
// One port access as the tools print it: "out 0x350 0x82", "in 0x352 0xff", "pause 1000".
#include <cstdint>
#include <string>

namespace kelvari {

struct PortEvent {
    enum class Kind { In, Out, Pause };
    Kind kind;
    uint16_t port = 0;
    uint8_t value = 0;
    int32_t count = 0;

    static PortEvent in(uint16_t p, uint8_t v) { return {Kind::In, p, v, 0}; }
    static PortEvent out(uint16_t p, uint8_t v) { return {Kind::Out, p, v, 0}; }
    static PortEvent pauseFor(int32_t c) { return {Kind::Pause, 0, 0, c}; }
    bool operator==(const PortEvent&) const = default;
};

std::string formatPortEvent(const PortEvent& e);

}  // namespace kelvari
