/*
 * Turns the players' actions into calls of the window's own handlers. Each action is wrapped as a
 * function and goes through act, which keeps it while there is no window and otherwise leaves its
 * timing to the window's afterStartup. In the other direction, the window's shownChanged passes
 * through noteChange, which merges a burst into one signal.
 */
#include "app/player_bridge.h"

#include <QTimer>
#include <algorithm>

#include "app/form.h"
#include "app/win_scroll_bar.h"
#include "core/tuning.h"

namespace kelvari {

PlayerBridge::PlayerBridge(QObject* owner) : QObject(owner) {}

void PlayerBridge::setWindow(TForm1* window) {
    window_ = window;
    connect(window, &TForm1::shownChanged, this, &PlayerBridge::noteChange);
    // window_ must already be set here, or act would put each action back in the list. The
    // exchange empties the list before the loop runs.
    for (auto& action : std::exchange(waiting_, {})) act(std::move(action));
    noteChange();
}

void PlayerBridge::act(std::function<void(TForm1&)> action) {
    if (!window_) {
        waiting_.push_back(std::move(action));
        return;
    }
    TForm1* window = window_;
    window->afterStartup([window, action = std::move(action)] { action(*window); });
}

void PlayerBridge::noteChange() {
    if (changePending_) return;
    changePending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so a change made by a receiver of it gets a signal of its
        // own.
        changePending_ = false;
        emit changed();
    });
}

void PlayerBridge::toggleMute() {
    act([](TForm1& w) { w.StatusIcon1Click(); });
}

void PlayerBridge::mute() {
    act([](TForm1& w) {
        // The mark is read when the action runs, not when it was requested, so actions that waited
        // ahead of it count.
        if (!w.Mute1Checked()) w.StatusIcon1Click();
    });
}

void PlayerBridge::unmute() {
    act([](TForm1& w) {
        if (w.Mute1Checked()) w.StatusIcon1Click();
    });
}

void PlayerBridge::chooseNeighbour(int direction) {
    act([direction](TForm1& w) {
        const int from = w.state().CurrentStation;
        // The remainder of a negative number is negative in C++, hence the added kSlots: back from
        // slot 1, -1 becomes kSlots - 1, which is the last slot. The final step returns to the
        // starting slot, and with no slot used nothing happens.
        for (int step = 1; step <= StationTable::kSlots; ++step) {
            const int slot =
                ((from - 1 + direction * step) % StationTable::kSlots + StationTable::kSlots) %
                    StationTable::kSlots +
                1;
            if (w.stations().slot(slot).Used) {
                w.NClick(slot);
                return;
            }
        }
    });
}

void PlayerBridge::nextStation() { chooseNeighbour(1); }
void PlayerBridge::previousStation() { chooseNeighbour(-1); }

void PlayerBridge::chooseStation(int32_t slot) {
    act([slot](TForm1& w) {
        if (StationTable::isSlot(slot) && w.stations().slot(slot).Used) w.NClick(slot);
    });
}

void PlayerBridge::tuneTo(uint32_t frequency) {
    act([frequency](TForm1& w) {
        const int position = dialPositionFor(frequency);
        // A dial already at the position has its handler called directly, so a repeated request
        // still runs it.
        if (w.ScrollBar1->value() == position)
            w.ScrollBar1Change();
        else
            w.ScrollBar1->setValue(position);
    });
}

void PlayerBridge::setVolume(int32_t position) {
    act([position](TForm1& w) {
        w.ScrollBar2->setValue(std::clamp(position, 0, kVolumePositions));
    });
}

void PlayerBridge::showWindow() {
    act([](TForm1& w) { w.About1Click(); });
}

void PlayerBridge::quit() {
    act([](TForm1& w) { w.Close1Click(); });
}

PlayerStatus PlayerBridge::status() const {
    if (!window_) return {};
    return playerStatusOf(window_->state(), window_->stations(), window_->Mute1Checked());
}

bool PlayerBridge::isStationStored(int32_t slot) const {
    // Before the start-up has read the stations, the window judges the choice itself.
    if (!window_ || !window_->startupComplete()) return true;
    return window_->stations().slot(slot).Used;
}

}  // namespace kelvari
