// Placeholder until raw port access is built: never granted.
#include "platform/port_access_check.h"

namespace kelvari {

PortAccessGrant acquirePortAccess() { return {false, false, "not built yet"}; }

bool CheckPortAccess(const PortAccessGrant& grant, const MessageSink& sink) {
    if (!grant.granted && sink) sink("Access error", "No port access: " + grant.missing);
    return grant.granted;
}

}  // namespace kelvari
