#include <sys/utsname.h>

#include "platform/system/system_line.h"

namespace kelvari {

std::string systemLine(bool hardwarePorts) {
    utsname u{};
    if (uname(&u) != 0)
        return std::string("Unknown system, ") +
               (hardwarePorts ? "hardware ports" : "simulated card");
    return formatPosixSystemLine(u.sysname, u.release, u.machine, hardwarePorts);
}

}  // namespace kelvari
