#pragma once
// The players' actions (media keys, the panel, commands to the running program) on the
// receiver's own user actions, the ones the tray and the window run, and what the players are
// shown. Actions that arrive before the window exists wait, in order; the receiver itself holds
// them while its start-up runs. `changed` follows what the window shows, whoever changed it,
// once per turn of the event loop.
#include <QObject>
#include <functional>
#include <vector>

#include "core/player_control.h"

namespace kelvari {

class MainWindow;
class Receiver;

class PlayerBridge : public QObject, public PlayerControl {
    Q_OBJECT
  public:
    explicit PlayerBridge(QObject* owner = nullptr);

    // The window, once it is built; waiting actions then go to its receiver.
    void setWindow(MainWindow* window);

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
    ActionOutcome startRecording(std::optional<SoundFileFormat> format) override;
    ActionOutcome stopRecording() override;
    void setSleep(int32_t minutes) override;
    ActionOutcome addAlarm(const Alarm& alarm) override;
    ActionOutcome removeAlarm(int32_t number) override;
    std::string alarmListing() const override;

    PlayerStatus status() const override;
    bool isStationStored(int32_t slot) const override;

  signals:
    void changed();

  private:
    void act(std::function<void(Receiver&)> action);
    void noteChange();

    MainWindow* window_ = nullptr;
    std::vector<std::function<void(Receiver&)>> waiting_;
    bool changePending_ = false;
};

}  // namespace kelvari
