#pragma once
// The running program's end of the channel: a later start's command line is read here and run
// through the player's actions; its answer goes back to that start.
#include <QObject>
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
    std::unique_ptr<InstanceChannel> channel_;
    PlayerControl& player_;
    QSocketNotifier* notifier_;
};

}  // namespace kelvari
