/*
 * Forwards player actions to the window's receiver, and keeps them in waiting_ until setWindow()
 * supplies one. Plain actions pass through act(), which runs the closure at once or stores it;
 * those that return an outcome call the receiver directly when they can and report Queued
 * otherwise. Window changes come back through noteChange(), which folds a burst of them into one
 * changed() signal, after which a listener can read status().
 */
#include "app/desktop/player_bridge.h"

#include <QTimer>
#include <utility>

#include "app/window/main_window.h"
#include "core/receiver/receiver.h"

namespace kelvari {

PlayerBridge::PlayerBridge(QObject* owner) : QObject(owner) {}

void PlayerBridge::setWindow(MainWindow* window) {
    // Set before the waiting actions run, as act() would otherwise queue them again.
    window_ = window;
    connect(window, &MainWindow::shownChanged, this, &PlayerBridge::noteChange);
    // The exchange empties waiting_ first, so the loop walks a list of its own that no action can
    // alter.
    for (auto& action : std::exchange(waiting_, {})) act(std::move(action));
    noteChange();
}

void PlayerBridge::act(std::function<void(Receiver&)> action) {
    if (window_)
        action(window_->receiver());
    else
        waiting_.push_back(std::move(action));
}

void PlayerBridge::noteChange() {
    // Three changes in one turn of the event loop start one timer: the flag turns away the second
    // and third.
    if (changePending_) return;
    changePending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so a change made by a listener gets a signal of its own
        // later.
        changePending_ = false;
        emit changed();
    });
}

void PlayerBridge::toggleMute() {
    act([](Receiver& r) { r.toggleMute(); });
}
void PlayerBridge::mute() {
    act([](Receiver& r) { r.mute(); });
}
void PlayerBridge::unmute() {
    act([](Receiver& r) { r.unmute(); });
}
void PlayerBridge::nextStation() {
    act([](Receiver& r) { r.nextStation(); });
}
void PlayerBridge::previousStation() {
    act([](Receiver& r) { r.previousStation(); });
}
void PlayerBridge::chooseStation(int32_t slot) {
    act([slot](Receiver& r) { r.chooseStation(slot); });
}
void PlayerBridge::tuneTo(uint32_t frequency) {
    act([frequency](Receiver& r) { r.tuneTo(frequency); });
}
void PlayerBridge::setVolume(int32_t position) {
    act([position](Receiver& r) { r.setVolume(position); });
}
void PlayerBridge::showWindow() {
    act([](Receiver& r) { r.showWindow(); });
}
void PlayerBridge::quit() {
    act([](Receiver& r) { r.quit(); });
}
ActionOutcome PlayerBridge::startRecording(std::optional<SoundFileFormat> format) {
    // Queued says only that the request was kept: the outcome of the later run is not passed back
    // to the caller.
    if (!window_) {
        act([format](Receiver& r) { r.startRecordingAsked(format); });
        return {ActionOutcome::State::Queued, ""};
    }
    return window_->receiver().startRecordingAsked(format);
}
ActionOutcome PlayerBridge::stopRecording() {
    if (!window_) {
        act([](Receiver& r) { r.stopRecording(); });
        return {ActionOutcome::State::Queued, ""};
    }
    return window_->receiver().stopRecordingAsked();
}
void PlayerBridge::setSleep(int32_t minutes) {
    act([minutes](Receiver& r) { r.setSleep(minutes); });
}

ActionOutcome PlayerBridge::addAlarm(const Alarm& alarm) {
    if (!window_) {
        // The alarm is captured by copy, because the caller's reference may be gone when the
        // action runs.
        act([alarm](Receiver& r) { r.addAlarm(alarm); });
        return {ActionOutcome::State::Queued, ""};
    }
    return window_->receiver().addAlarm(alarm);
}
ActionOutcome PlayerBridge::removeAlarm(int32_t number) {
    if (!window_) {
        act([number](Receiver& r) { r.removeAlarm(number); });
        return {ActionOutcome::State::Queued, ""};
    }
    return window_->receiver().removeAlarm(number);
}
std::string PlayerBridge::alarmListing() const {
    if (!window_) return "Kelvari is still starting";
    return window_->receiver().alarmListing();
}

PlayerStatus PlayerBridge::status() const {
    if (!window_) return {};
    Receiver& receiver = window_->receiver();
    PlayerStatus status = playerStatusOf(receiver.state(), receiver.stations(), receiver.muted());
    status.serviceName = receiver.rdsName();
    status.radioText = receiver.rdsText();
    return status;
}

bool PlayerBridge::isStationStored(int32_t slot) const {
    // Before the start-up has read the stations, the receiver judges the choice itself.
    if (!window_ || !window_->receiver().started()) return true;
    return window_->receiver().stations().slot(slot).Used;
}

}  // namespace kelvari
