#pragma once
// Every card operation goes through here: it picks the family's record by RadioState::Card and
// runs the operation whole under the one process-wide card lock.
#include <mutex>
#include <optional>
#include <span>
#include <type_traits>

#include "core/radio_state.h"
#include "drivers/card_family.h"
#include "drivers/station_test.h"

namespace kelvari {

class CardDispatch {
  public:
    // families: the program's table; tests give their own.
    CardDispatch(RadioState& state, PortAccess& io,
                 std::span<const CardFamily> families = cardFamilies())
        : state_(state), io_(io), families_(families) {}

    void Tune(uint32_t frequency);
    void Mute();
    void Unmute();
    void SetVolume(uint8_t level);
    // 1 = no station; a Card no family has adds nothing (0).
    int ProbeNoSignal();
    // 1 = stereo; counts as 1 on every family that does not report stereo.
    int StereoPresent();

    // Card and Port change only under the lock, so no operation straddles two cards.
    void setCard(int32_t card);
    void setPort(uint16_t port);
    // What the families reached through a device file work on (none: they do nothing).
    void setRadioDevice(RadioDevice* device);
    // Runs f(device, stationTest) whole under the card lock, when a family reached through a
    // device file is selected and has its device; none otherwise. For what only a radio device
    // can do (seek, read the tuner whole).
    template <class F>
    auto onRadioDevice(F f) -> std::optional<std::invoke_result_t<F, RadioDevice&, StationTest&>> {
        std::lock_guard guard(lock_);
        if (!device_ || !deviceFamilySelected()) return std::nullopt;
        return f(*device_, stationTest_);
    }
    // Percent of full scale a radio device's scaled signal must reach to count as a station.
    void setStationSensitivity(int percent);
    int stationSensitivity();
    // The RadioReveal driver's own mute flag (0 at process start).
    void setRevealMuted(int32_t muted);
    int32_t revealMuted();

    RadioState& state() { return state_; }
    PortAccess& io() { return io_; }

  private:
    // Runs op(operations, context) under the lock; returns fallback when no family is selected.
    template <class Result, class Op>
    Result run(Result fallback, Op op);

    RadioState& state_;
    PortAccess& io_;
    std::span<const CardFamily> families_;
    // Under the lock.
    bool deviceFamilySelected() const;

    RadioDevice* device_ = nullptr;
    StationTest stationTest_;
    int32_t revealMuted_ = 0;
    std::mutex lock_;
};

}  // namespace kelvari
