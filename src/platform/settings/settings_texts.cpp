/*
 * Builds the store's three error texts, putting the value's name between single quotes just as
 * given, with no escaping or shortening.
 */
#include "platform/settings/settings_store.h"

namespace kelvari {

std::string invalidDataTypeText(const std::string& name) {
    return "Invalid data type for '" + name + "'";
}
std::string failedToGetText(const std::string& name) {
    return "Failed to get data for '" + name + "'";
}
std::string failedToSetText(const std::string& name) {
    return "Failed to set data for '" + name + "'";
}

}  // namespace kelvari
