#include "core/radio_device/radio_device_session.h"

namespace kelvari {

#ifndef __linux__
std::unique_ptr<RadioDeviceSession> makeRadioDeviceSession(CardDispatch&, RadioSystemCalls*) {
    return nullptr;
}
#endif

std::string trimmedServiceName(const std::string& name) {
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

}  // namespace kelvari
