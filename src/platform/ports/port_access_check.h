#pragma once
// Obtaining raw port access, and the start-up check that reports the outcome.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ports/hardware_bus.h"
#include "platform/settings/stored_before_startup.h"

namespace kelvari {

class SettingsStore;

// Where the "Access error" message goes: a message box in the program, a sink in tests.
using MessageSink = std::function<void(const std::string& title, const std::string& text)>;

struct PortAccessGrant {
    bool granted = false;           // the card's ports may be reached
    bool anyPort = false;           // running as root: ports outside the table may be granted too
    std::string missing;            // what is missing when not granted, for the message
    bool privilegeMissing = false;  // root or the capability would have helped
    std::vector<PortRange> ranges;  // what was granted; the hardware bus reaches only these
    // A port asked for outside the table that was not granted, and why.
    std::optional<uint16_t> refusedPort;
    std::string refusedReason;
};

// Linux: called first thing in main, before Qt or any thread starts (the rights and the
// capability are per thread and pass to threads created later). Grants the byte ranges (base to
// base+3) of the six table ports, and of extraPort too when running as root and
// extraPortTrusted() says the port came from a source only root controls; then drops the raw-I/O
// capability for good, starts the port thread (startPortThread), which alone keeps the rights,
// and gives back this thread's.
// Throws std::runtime_error when the capability cannot be dropped.
// Windows: queries the version (record size 148) and, on the NT family, opens and at once closes
// the giveio device; without it nothing is granted. Access once had covers every port, so the
// ranges are the table ports' and extraPort's, and extraPortTrusted is never asked.
PortAccessGrant acquirePortAccess(std::optional<uint16_t> extraPort = std::nullopt,
                                  const std::function<bool()>& extraPortTrusted = {});

#ifndef _WIN32
// The program's start: asks for the stored FMRadioPort as the extra port, honoured only when
// the settings file belongs to root and no one else may write it.
PortAccessGrant acquireStartupPortAccess(const StoredBeforeStartup& stored);

// Drops the raw-I/O capability from every set (effective, permitted, inheritable, ambient,
// and the bounding set when we may). Throws std::runtime_error when that fails.
void dropRawIoCapability();

// Gives back the granted ranges of the calling thread; for a child process between fork and
// exec, so programs we start never inherit port access. Makes system calls only (safe after
// fork).
void revokePortAccess(const PortAccessGrant& grant) noexcept;

// Gives back every range this process was ever granted. A fork handler, registered by the
// first grant, runs it in every child fork() makes; children started without fork() run none,
// which is why no thread but the port thread keeps the rights. Makes system calls only.
void revokeHeldPortAccess() noexcept;

// The system call that grants and gives back ranges (ioperm). Tests put a recorder here, so
// nothing is granted; it must be async-signal-safe, as it runs in fork children.
using PortPermissionCall = int (*)(unsigned long from, unsigned long count, int turnOn);
void setPortPermissionCall(PortPermissionCall call);

// The message shown when access could not be had, or "" when there is nothing to say.
std::string accessErrorText(const PortAccessGrant& grant);
#endif

// The start-up check: shows "Access error" through the sink when access could not be had (or,
// on Linux, the stored port outside the table was not granted). Returns whether the hardware
// may be used.
bool CheckPortAccess(const PortAccessGrant& grant, const MessageSink& sink);

}  // namespace kelvari
