#pragma once
// Obtaining raw port access, and the start-up check that reports the outcome.
#include <cstdint>
#include <functional>
#include <string>

namespace kelvari {

// Where the "Access error" message goes: a message box in the program, a sink in tests.
using MessageSink = std::function<void(const std::string& title, const std::string& text)>;

struct PortAccessGrant {
    bool granted = false;       // the card's ports may be reached
    bool anyPort = false;       // running as root: ports outside the table may be granted too
    std::string missing;        // what is missing when not granted, for the message
};

// Linux: called first thing in main, before Qt or any thread starts. Grants the byte ranges
// (base to base+3) of the six table ports, then drops the raw-I/O capability for good.
PortAccessGrant acquirePortAccess();

// The start-up check: shows "Access error" through the sink when access could not be had.
// Returns whether the hardware may be used.
bool CheckPortAccess(const PortAccessGrant& grant, const MessageSink& sink);

}  // namespace kelvari
