#pragma once
// What a command from a second start may do, on the receiver's own user actions (the ones the
// tray and the window run). The receiver holds them while its start-up runs.
#include "core/player_control.h"

namespace kelvari {
class Receiver;
}

namespace kelvari::win32 {

class ReceiverPlayer : public PlayerControl {
  public:
    explicit ReceiverPlayer(Receiver& receiver) : receiver_(receiver) {}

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
    // No sound on Windows: nothing to record, nothing to put to sleep.
    ActionOutcome startRecording(std::optional<SoundFileFormat> format) override;
    ActionOutcome stopRecording() override;
    void setSleep(int32_t minutes) override;
    PlayerStatus status() const override;
    bool isStationStored(int32_t slot) const override;

  private:
    Receiver& receiver_;
};

}  // namespace kelvari::win32
