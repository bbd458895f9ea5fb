/*
 * Builds the line from uname(), and still names the driven card when that call fails.
 */
#include <sys/utsname.h>

#include "platform/system/system_line.h"

namespace kelvari {

std::string systemLine(DrivenCard driven) {
    utsname u{};
    if (uname(&u) != 0) return "Unknown system, " + drivenCardText(driven);
    return formatPosixSystemLine(u.sysname, u.release, u.machine, driven);
}

}  // namespace kelvari
