#pragma once
// Every card operation goes through here: it picks the driver by RadioState::Card and runs
// the operation whole under the one process-wide card lock.
#include <mutex>

#include "drivers/card_driver.h"

namespace kelvari {

class CardDispatch {
  public:
    CardDispatch(RadioState& state, PortAccess& io) : state_(state), io_(io) {}

    void Tune(uint32_t frequency);
    void Mute();
    void Unmute();
    void SetVolume(uint8_t level);
    // 1 = no station; a Card without a driver adds nothing (0).
    int ProbeNoSignal();
    // 1 = stereo; counts as 1 on every card but Aztech.
    int StereoPresent();

    // Card and Port change only under the lock, so no operation straddles two cards.
    void setCard(int32_t card);
    void setPort(uint16_t port);
    // The device the Linux radio device family drives (null: none). Owned by the caller.
    void setRadioDevice(RadioDevice* device);
    // The RadioReveal driver's own mute flag (0 at process start).
    void setRevealMuted(int32_t muted);
    int32_t revealMuted();

    RadioState& state() { return state_; }
    PortAccess& io() { return io_; }

  private:
    // Runs op(driver, context) under the lock; returns fallback when no driver is selected.
    template <class Result, class Op>
    Result run(Result fallback, Op op);

    RadioState& state_;
    PortAccess& io_;
    int32_t revealMuted_ = 0;
    RadioDevice* radio_ = nullptr;
    std::mutex lock_;
};

}  // namespace kelvari
