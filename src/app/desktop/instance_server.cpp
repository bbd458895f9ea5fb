#include "app/desktop/instance_server.h"

#include <QSocketNotifier>

#include "core/command_line.h"
#include "core/player_control.h"

namespace kelvari {

InstanceServer::InstanceServer(std::unique_ptr<InstanceChannel> channel, PlayerControl& player,
                               QObject* owner)
    : QObject(owner), channel_(std::move(channel)), player_(player) {
    notifier_ = new QSocketNotifier(channel_->descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        channel_->serveOne([this](const std::vector<std::string>& commandLine) {
            ProgramLine line;
            if (std::string error = parseProgramLine(commandLine, line); !error.empty())
                return HandOverReply{2, error};
            const CommandOutcome outcome = runRemoteCommands(line.commands, player_);
            return HandOverReply{outcome.status, outcome.message};
        });
    });
}

InstanceServer::~InstanceServer() = default;

}  // namespace kelvari
