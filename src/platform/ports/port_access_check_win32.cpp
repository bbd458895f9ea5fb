/*
 * Gets the process access to the card's ports on Windows and words the refusal when that fails.
 * The public acquirePortAccess hands the real system calls to the overload taking a
 * PortAccessSystem, which goes through the port driver DLL where a loader is set, and otherwise
 * through the giveio device on the NT family. The reason it leaves in PortAccessGrant::missing is
 * what accessErrorText later matches to pick the text that CheckPortAccess passes to the sink.
 */
#include "platform/ports/port_access_check_win32.h"

#include "platform/project_info.h"

namespace kelvari {

PortAccessSystem PortAccessSystem::real() {
    return {
        [](OSVERSIONINFOA* v) { return GetVersionExA(v); },
        [](const char* path) {
            // OPEN_EXISTING makes an absent device fail rather than create a file. Share mode 0
            // keeps other opens out until the handle is closed.
            return CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        },
        [](HANDLE h) { return CloseHandle(h); },
#ifdef _WIN64
        [] { return PortDriverDll::load(); },
        [](const PortDriverDll& dll) { return dll.driverOpen(); },
        [](std::shared_ptr<PortDriverDll> dll) { kelvari::usePortDriver(std::move(dll)); },
#endif
    };
}

OSVERSIONINFOA queryVersionRecord(const PortAccessSystem& system) {
    // Five DWORDs and a 128-byte string: 5 * 4 + 128 = 148.
    static_assert(sizeof(OSVERSIONINFOA) == kVersionRecordSize);
    OSVERSIONINFOA v{};
    // GetVersionExA checks this field before filling the record, so it must be set first.
    v.dwOSVersionInfoSize = kVersionRecordSize;
    // A failed query leaves the record empty: platform 0, which opens nothing.
    system.getVersion(&v);
    return v;
}

PortAccessGrant acquirePortAccess(const PortAccessSystem& system,
                                  std::optional<uint16_t> extraPort) {
    PortAccessGrant grant;
    // An empty std::function tests false. real() sets the loader in 64-bit builds only, so a
    // 32-bit build falls through to giveio.
    if (system.loadPortDriver) {
        // No port instruction of our own: the DLL's driver makes them, once it runs.
        std::shared_ptr<PortDriverDll> driver = system.loadPortDriver();
        if (!driver) {
            grant.missing = kPortDriverMissing;
            return grant;
        }
        if (!system.driverOpen(*driver)) {
            grant.missing = kPortDriverClosed;
            return grant;
        }
        // Handed over only once the driver is known to run; the early returns above leave the bus
        // as it was.
        system.usePortDriver(std::move(driver));
        grant.granted = true;
        grant.anyPort = true;
        // Passing true for both conditions lets a port outside the table into the ranges, unless
        // it lies above kHighestBasePort.
        grant.ranges = planPortGrant(true, extraPort, [] { return true; }).ranges;
        return grant;
    }
    const OSVERSIONINFOA v = queryVersionRecord(system);
    if (v.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        // Opening the device is what grants the access; the handle is not needed afterwards.
        const HANDLE device = system.openDevice(kGiveioDevice);
        if (device == INVALID_HANDLE_VALUE) {
            grant.missing = "the giveio device";
            return grant;
        }
        system.closeHandle(device);
    }
    grant.granted = true;
    grant.anyPort = true;
    grant.ranges = planPortGrant(true, extraPort, [] { return true; }).ranges;
    return grant;
}

PortAccessGrant acquirePortAccess(std::optional<uint16_t> extraPort,
                                  const std::function<bool()>& /*extraPortTrusted*/) {
    return acquirePortAccess(PortAccessSystem::real(), extraPort);
}

std::string giveioMissingText() {
    // Without a home page to download it from, the user still learns what to do.
    const std::string download = addressSentence(" Download it from ", kHomePage);
    return "Couldn't access giveio device." +
           (download.empty() ? " Install the giveio driver, then start Kelvari again." : download) +
           "\n";
}

// Matches on the text of missing, so acquirePortAccess must store these very constants. Any other
// value, even an empty one, gets the giveio text.
std::string accessErrorText(const PortAccessGrant& grant) {
    if (grant.missing == kPortDriverMissing)
        return "Couldn't load inpoutx64.dll, the port driver 64-bit Windows needs. Put it "
               "beside kelvari.exe or install it." +
               addressSentence(" Download it from ", kHomePage) + "\n";
    if (grant.missing == kPortDriverClosed)
        return "inpoutx64.dll is there but its driver is not running: start Kelvari once as "
               "administrator so that the DLL installs its driver.\n";
    return giveioMissingText();
}

bool CheckPortAccess(const PortAccessGrant& grant, const MessageSink& sink) {
    if (!grant.granted && sink) sink("Access error", accessErrorText(grant));
    return grant.granted;
}

void showMessageBox(const std::string& title, const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK);
}

}  // namespace kelvari
