#pragma once
// The players' way to the receiver (media keys and the desktop's panel over the bus, commands
// from later starts): the receiver's own user actions, the ones the tray and the window run,
// and what the players are shown. Actions that come while the start-up runs wait in the
// receiver; changes are heard from the receiver's change listeners.
#include "core/player_control.h"

namespace kelvari {

class Receiver;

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
    std::optional<std::string> tuneRefused(uint32_t frequency) const override;
    void setVolume(int32_t position) override;
    void showWindow() override;
    void quit() override;
    ActionOutcome startRecording(std::optional<SoundFileFormat> format) override;
    ActionOutcome stopRecording() override;
    void setSleep(int32_t minutes) override;
    ActionOutcome addAlarm(const Alarm& alarm) override;
    ActionOutcome removeAlarm(int32_t number) override;
    std::string alarmListing() const override;
    ActionOutcome addTimedRecording(const TimedRecording& recording) override;
    ActionOutcome removeTimedRecording(int32_t number) override;
    std::string timedRecordingListing() const override;
    ActionOutcome wake(int32_t fadeSeconds) override;
    ActionOutcome recordFor(int32_t minutes) override;
    ActionOutcome exportStations(const std::string& path) override;
    ActionOutcome importStations(const std::string& path, bool fill) override;
    ActionOutcome findStations(bool replace) override;
    void setRegion(Region region) override;
    void setSensitivity(int32_t percent) override;

    PlayerStatus status() const override;
    std::string cardError() const override;
    bool isStationStored(int32_t slot) const override;

  private:
    Receiver& receiver_;
};

}  // namespace kelvari
