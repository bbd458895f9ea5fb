/*
 * Puts together the one-line description of the system from values handed in by the caller. No
 * system call is made here, so either platform's wording can be produced on any platform.
 */
#include "platform/system/system_line.h"

#include <cstdio>

namespace kelvari {

std::string formatWindowsSystemLine(uint32_t platformId, uint32_t major, uint32_t minor,
                                    uint32_t build) {
    std::string family;
    switch (platformId) {
        case 2:
            family = "NT";
            break;
        case 1:
            family = "95";
            // With build 0x040A08AE the high word is version 4.10 and the low word, 0x08AE, shows
            // as 2222.
            build &= 0xFFFF;  // the high word repeats the version there
            break;
        default:
            family = "platform " + std::to_string(platformId);
            break;
    }
    char line[128];
    // The longest family, "platform " with a ten-digit id, still fits the buffer with room for the
    // three numbers.
    std::snprintf(line, sizeof line, "Windows %s, Version %d.%d Build %d", family.c_str(),
                  static_cast<int>(major), static_cast<int>(minor), static_cast<int>(build));
    return line;
}

std::string drivenCardText(DrivenCard driven) {
    switch (driven) {
        case DrivenCard::HardwarePorts:
            return "hardware ports";
        case DrivenCard::RadioDevice:
            return "Linux radio device";
        default:
            return "simulated card";
    }
}

std::string formatPosixSystemLine(const std::string& sysname, const std::string& release,
                                  const std::string& machine, DrivenCard driven) {
    return sysname + " " + release + " " + machine + ", " + drivenCardText(driven);
}

}  // namespace kelvari
