#pragma once
// Windows: on the NT family the giveio device grants the process the port instructions; on the
// Windows 95 family they are simply allowed. 64-bit Windows cannot load giveio: there the port
// driver DLL the user installed (inpoutx64.dll) is loaded and used, or nothing is.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ports/port_access_check.h"
#include "platform/ports/port_driver_win32.h"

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
    // Where the ports are reached through a port driver DLL (the 64-bit build): loads it, none
    // when it is not there. Empty: giveio and the port instructions.
    std::function<std::shared_ptr<PortDriverDll>()> loadPortDriver = {};
    // The DLL's driver is running (asked only of a DLL that loaded).
    std::function<bool(const PortDriverDll&)> driverOpen = {};
    // From then on the hardware bus goes through the DLL.
    std::function<void(std::shared_ptr<PortDriverDll>)> usePortDriver = {};

    static PortAccessSystem real();
};

// The platform version, asked for with the record size set to 148.
OSVERSIONINFOA queryVersionRecord(const PortAccessSystem& system = PortAccessSystem::real());

// acquirePortAccess of port_access_check.h on the given system.
PortAccessGrant acquirePortAccess(const PortAccessSystem& system,
                                  std::optional<uint16_t> extraPort = std::nullopt);

// "Couldn't access giveio device. Download it from <home page>\n", or where the home page is a
// placeholder, what to do instead.
std::string giveioMissingText();
// The Access error's text for a grant that was refused.
std::string accessErrorText(const PortAccessGrant& grant);
// What PortAccessGrant::missing says when the port driver DLL is missing, or its driver is not
// running.
inline constexpr const char* kPortDriverMissing = "the inpoutx64.dll port driver";
inline constexpr const char* kPortDriverClosed = "the driver of inpoutx64.dll";

// The program's sink: a message box with no owner window, OK only.
void showMessageBox(const std::string& title, const std::string& text);

}  // namespace kelvari
