/*
 * Takes later starts through a short life: accepted, watched, read, answered, dropped. The map
 * starts_ owns the accepted connections and is keyed by their addresses, which the notifier and
 * timer callbacks carry. A full line, a bad one and a timeout all end in drop(), which removes the
 * entry and with it the connection.
 */
#include "app/desktop/instance_server.h"

#include <QSocketNotifier>
#include <QTimer>

#include "core/command_line.h"
#include "core/player_control.h"

namespace kelvari {

InstanceServer::InstanceServer(std::unique_ptr<InstanceChannel> channel, PlayerControl& player,
                               QObject* owner)
    : QObject(owner), channel_(std::move(channel)), player_(player) {
    notifier_ = new QSocketNotifier(channel_->descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { acceptStarts(); });
}

InstanceServer::~InstanceServer() {
    // The notifiers go first, while starts_ still holds the objects whose descriptors they watch;
    // a timer goes with its notifier, which is its parent.
    for (auto& [raw, watched] : starts_) delete watched.notifier;
}

void InstanceServer::acceptStarts() {
    std::unique_ptr<PendingStart> start;
    while (channel_->acceptStart(start))
        if (start) watch(std::move(start));
}

void InstanceServer::watch(std::unique_ptr<PendingStart> start) {
    PendingStart* raw = start.get();
    auto* notifier = new QSocketNotifier(raw->descriptor(), QSocketNotifier::Read, this);
    // A start that has not sent its line in time is dropped, as one that sends garbage.
    auto* timer = new QTimer(notifier);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, raw] { drop(raw); });
    connect(notifier, &QSocketNotifier::activated, this, [this, raw] { readFrom(raw); });
    // The entry must exist before the read below, since readFrom() ignores a pointer the map does
    // not hold.
    starts_[raw] = {std::move(start), notifier, timer};
    timer->start(PendingStart::kTimeoutMs);
    // What arrived with the connection.
    readFrom(raw);
}

void InstanceServer::readFrom(PendingStart* start) {
    const auto found = starts_.find(start);
    if (found == starts_.end()) return;
    switch (start->readAvailable()) {
        case PendingStart::Read::More:
            return;
        case PendingStart::Read::Drop:
            break;
        case PendingStart::Read::Complete: {
            ProgramLine line;
            HandOverReply reply;
            if (std::string error = parseProgramLine(start->commandLine(), line); !error.empty()) {
                // A line that does not parse is answered with status 2 and runs no command.
                reply = {2, error};
            } else {
                const CommandOutcome outcome = runRemoteCommands(line.commands, player_);
                reply = {outcome.status, outcome.message};
            }
            start->answer(reply);
            break;
        }
    }
    drop(start);
}

void InstanceServer::drop(PendingStart* start) {
    const auto found = starts_.find(start);
    if (found == starts_.end()) return;
    // Moved out before the erase, so the start lives until this function returns and outlasts the
    // switching off of its notifier.
    Watched watched = std::move(found->second);
    starts_.erase(found);
    watched.notifier->setEnabled(false);
    // Not from inside its own signal: deleted once the event loop is back.
    watched.notifier->deleteLater();
}

}  // namespace kelvari
