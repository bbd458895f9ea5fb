#include <cstdio>

#include "core/second_start.h"
#include "platform/instance/instance_channel.h"

namespace kelvari {

std::optional<int> handOverToRunning(const std::string& settingsPath,
                                     const std::vector<std::string>& commandLine) {
    const std::optional<HandOverReply> reply = handOver(settingsPath, commandLine);
    if (!reply) return std::nullopt;
    if (!reply->message.empty())
        std::fprintf(reply->status ? stderr : stdout, "kelvari: %s\n", reply->message.c_str());
    return reply->status;
}

}  // namespace kelvari
