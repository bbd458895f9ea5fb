/*
 * Picks the one message shown when no radio device can be used, strips the space padding from
 * names, and gives a null session on platforms other than Linux.
 */
#include "core/radio_device/radio_device_session.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kelvari {

#ifndef __linux__
std::unique_ptr<RadioDeviceSession> makeRadioDeviceSession(CardDispatch&, RadioSystemCalls*) {
    return nullptr;
}
#endif

std::string noRadioDeviceText(const std::vector<RadioDeviceEntry>& devices) {
    const auto usable = [](const RadioDeviceEntry& d) { return d.problem.empty(); };
    if (std::any_of(devices.begin(), devices.end(), usable)) return {};
    std::string why;
    if (devices.empty()) {
        why = "no driver loaded";
    } else {
        const RadioDeviceEntry& first = devices.front();
        // A rights failure is recognised by strerror's wording, so problem has to contain that
        // wording unchanged.
        const bool noRights = first.problem.find(std::strerror(EACCES)) != std::string::npos ||
                              first.problem.find(std::strerror(EPERM)) != std::string::npos;
        why = noRights ? "no rights to " + first.path : first.problem;
    }
    return "No radio device found:\n" + why;
}

std::string trimmedServiceName(const std::string& name) {
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    // Both ends are inclusive: for "  AB " first is 2 and the last non-space is 3, so the length
    // is 2.
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

}  // namespace kelvari
