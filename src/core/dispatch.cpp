/*
 * Runs each card operation whole under one mutex. run() looks up the family whose number is in
 * state_.Card, gives its operations a context with either the ports or the radio device, and
 * returns the caller's fallback when the family or its device is absent. The setters take the same
 * mutex, so nothing an operation works on is swapped by them halfway. That mutex is not recursive:
 * an operation must not call back into a method that locks it.
 */
#include "core/dispatch.h"

#include <algorithm>

namespace kelvari {

template <class Result, class Op>
Result CardDispatch::run(Result fallback, Op op) {
    std::lock_guard guard(lock_);
    const int32_t card = state_.Card.load();
    const auto family = std::find_if(families_.begin(), families_.end(),
                                     [card](const CardFamily& f) { return f.card == card; });
    // A family may be listed without operations; it is then treated like an unknown card.
    if (family == families_.end() || !family->operations) return fallback;
    // Each family gets the way to its card and nothing else.
    const bool ports = family->reach == CardReach::Ports;
    if (!ports && !device_) return fallback;
    CardContext context{state_, ports ? &io_ : nullptr, ports ? nullptr : device_, revealMuted_,
                        ports ? nullptr : &stationTest_};
    Result result = op(*family->operations, context);
    // The bus marks where one operation ends (the port log's line breaks).
    if (ports) io_.bus()->endOperation();
    return result;
}

void CardDispatch::Tune(uint32_t frequency) {
    // The operation's own result is dropped: the comma expression yields 0 only because run() has
    // to return something.
    run(0, [&](const CardOperations& d, CardContext& c) { return d.Tune(c, frequency), 0; });
}

void CardDispatch::Mute() {
    run(0, [](const CardOperations& d, CardContext& c) { return d.Mute(c), 0; });
}

void CardDispatch::Unmute() {
    run(0, [](const CardOperations& d, CardContext& c) { return d.Unmute(c), 0; });
}

void CardDispatch::SetVolume(uint8_t level) {
    run(0, [&](const CardOperations& d, CardContext& c) { return d.SetVolume(c, level), 0; });
}

int CardDispatch::ProbeNoSignal() {
    return run(0, [](const CardOperations& d, CardContext& c) { return int(d.ProbeNoSignal(c)); });
}

int CardDispatch::StereoPresent() {
    return run(1, [](const CardOperations& d, CardContext& c) {
        // StereoPresent is optional in a family's record, so the pointer is tested before the
        // call.
        return d.StereoPresent ? int(d.StereoPresent(c)) : 1;
    });
}

void CardDispatch::setCard(int32_t card) {
    std::lock_guard guard(lock_);
    state_.Card.store(card);
}

void CardDispatch::setPort(uint16_t port) {
    std::lock_guard guard(lock_);
    state_.Port.store(port);
}

void CardDispatch::setRadioDevice(RadioDevice* device) {
    std::lock_guard guard(lock_);
    // What a device showed of its signal says nothing about the next one.
    if (device != device_) stationTest_.reset();
    device_ = device;
}

// Takes no lock, because onRadioDevice calls it with lock_ already held and locking again would
// deadlock.
bool CardDispatch::deviceFamilySelected() const {
    const int32_t card = state_.Card.load();
    const auto family = std::find_if(families_.begin(), families_.end(),
                                     [card](const CardFamily& f) { return f.card == card; });
    return family != families_.end() && family->operations && family->reach != CardReach::Ports;
}

void CardDispatch::setStationSensitivity(int percent) {
    std::lock_guard guard(lock_);
    stationTest_.setSensitivity(percent);
}

int CardDispatch::stationSensitivity() {
    std::lock_guard guard(lock_);
    return stationTest_.sensitivity();
}

void CardDispatch::setRevealMuted(int32_t muted) {
    std::lock_guard guard(lock_);
    revealMuted_ = muted;
}

int32_t CardDispatch::revealMuted() {
    std::lock_guard guard(lock_);
    return revealMuted_;
}

}  // namespace kelvari
