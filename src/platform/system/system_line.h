#pragma once
// The information panel's "Running on ..." text.
#include <cstdint>
#include <string>

namespace kelvari {

// What the program drives, as the line names it.
enum class DrivenCard { Simulated, HardwarePorts, RadioDevice };

// This system's line. Linux adds which card access is in use; Windows shows its version only.
std::string systemLine(DrivenCard driven);
inline std::string systemLine(bool hardwarePorts) {
    return systemLine(hardwarePorts ? DrivenCard::HardwarePorts : DrivenCard::Simulated);
}

// "Windows NT, Version 4.0 Build 1381" from the version record's fields. The NT family shows
// the full build number, the 95 family its low 16 bits; any other platform shows
// "platform <id>" as its family and the full build number.
std::string formatWindowsSystemLine(uint32_t platformId, uint32_t major, uint32_t minor,
                                    uint32_t build);

// "Linux 6.1.0-18-amd64 x86_64, simulated card": the kernel's name, release and machine.
std::string formatPosixSystemLine(const std::string& sysname, const std::string& release,
                                  const std::string& machine, DrivenCard driven);
inline std::string formatPosixSystemLine(const std::string& sysname, const std::string& release,
                                         const std::string& machine, bool hardwarePorts) {
    return formatPosixSystemLine(sysname, release, machine,
                                 hardwarePorts ? DrivenCard::HardwarePorts : DrivenCard::Simulated);
}
// "hardware ports", "simulated card", "Linux radio device".
std::string drivenCardText(DrivenCard driven);

}  // namespace kelvari
