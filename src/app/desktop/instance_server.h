#pragma once
// The running program's end of the channel: a later start's command line is read here and run
// through the player's actions; its answer goes back to that start. Each start is read as its
// bytes arrive, so one that is slow or silent holds up neither the others nor the interface.
#include <QObject>
#include <map>
#include <memory>

#include "platform/instance/instance_channel.h"

class QSocketNotifier;

namespace kelvari {

class PlayerControl;

class InstanceServer : public QObject {
    Q_OBJECT
  public:
    InstanceServer(std::unique_ptr<InstanceChannel> channel, PlayerControl& player,
                   QObject* owner = nullptr);
    ~InstanceServer() override;

  private:
    void acceptStarts();
    void watch(std::unique_ptr<PendingStart> start);
    void readFrom(PendingStart* start);
    void drop(PendingStart* start);

    struct Watched {
        std::unique_ptr<PendingStart> start;
        QSocketNotifier* notifier;
        QObject* timer;
    };
    std::unique_ptr<InstanceChannel> channel_;
    PlayerControl& player_;
    QSocketNotifier* notifier_;
    std::map<PendingStart*, Watched> starts_;
};

}  // namespace kelvari
