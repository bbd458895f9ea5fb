#pragma once
// Windows: on the NT family the giveio device grants the process the port instructions; on the
// Windows 95 family they are simply allowed.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ports/port_access_check.h"

namespace kelvari {

inline constexpr const char* kGiveioDevice = "\\\\.\\giveio";
// The version record's size as the check sets it (an OSVERSIONINFOA).
inline constexpr DWORD kVersionRecordSize = 148;

// What the check asks of the system; tests replace the parts.
struct PortAccessSystem {
    std::function<BOOL(OSVERSIONINFOA*)> getVersion;
    // Opens the device as the check needs it; INVALID_HANDLE_VALUE when it is not there.
    std::function<HANDLE(const char* path)> openDevice;
    std::function<BOOL(HANDLE)> closeHandle;

    static PortAccessSystem real();
};

// The platform version, asked for with the record size set to 148.
OSVERSIONINFOA queryVersionRecord(const PortAccessSystem& system = PortAccessSystem::real());

// acquirePortAccess of port_access_check.h on the given system.
PortAccessGrant acquirePortAccess(const PortAccessSystem& system,
                                  std::optional<uint16_t> extraPort = std::nullopt);

// "Couldn't access giveio device. Download it from <home page>\n"
std::string giveioMissingText();

// The program's sink: a message box with no owner window, OK only.
void showMessageBox(const std::string& title, const std::string& text);

}  // namespace kelvari
