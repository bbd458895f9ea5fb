#pragma once
// The players' actions (media keys, the panel, commands to the running program) on the window's
// own handlers, and what the players are shown. Actions that arrive before the window exists or
// while its start-up runs wait, in order, until it is through. `changed` follows the window's
// changes whoever made them, once per turn of the event loop.
#include <QObject>
#include <functional>
#include <vector>

#include "core/player_control.h"

namespace kelvari {

class TForm1;

class PlayerBridge : public QObject, public PlayerControl {
    Q_OBJECT
  public:
    explicit PlayerBridge(QObject* owner = nullptr);

    // The window, once it is built; waiting actions then run once its start-up is through.
    void setWindow(TForm1* window);

    void toggleMute() override;
    void mute() override;
    void unmute() override;
    void nextStation() override;
    void previousStation() override;
    void chooseStation(int32_t slot) override;
    void tuneTo(uint32_t frequency) override;
    void setVolume(int32_t position) override;
    void showWindow() override;
    void quit() override;

    PlayerStatus status() const override;
    bool isStationStored(int32_t slot) const override;

  signals:
    void changed();

  private:
    // Runs the action on the window now, or once it can.
    void act(std::function<void(TForm1&)> action);
    void chooseNeighbour(int direction);
    void noteChange();

    TForm1* window_ = nullptr;
    std::vector<std::function<void(TForm1&)>> waiting_;
    bool changePending_ = false;
};

}  // namespace kelvari
