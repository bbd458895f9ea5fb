#include "platform/ports/port_access_check_win32.h"
#include "platform/system/system_line.h"

namespace kelvari {

// Windows shows its version only: the port-access check has already said what is missing.
std::string systemLine(DrivenCard /*driven*/) {
    const OSVERSIONINFOA v = queryVersionRecord();
    return formatWindowsSystemLine(v.dwPlatformId, v.dwMajorVersion, v.dwMinorVersion,
                                   v.dwBuildNumber);
}

}  // namespace kelvari
