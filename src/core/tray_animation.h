#pragma once
// One tick of the tray icon's animation and stereo indicator (every 10 ms), and the pace at
// which its pictures reach a tray host that pays for each one.
#include <cstdint>
#include <functional>
#include <optional>

namespace kelvari {

struct RadioState;

// Advances `animCounter` (0 to 30) and gives the picture index to show, or nothing when the
// icon is to be left as it is (muted, or the counter at 30). `stereoPresent` is asked only for
// a family that reports stereo (through the dispatch); every other card counts as stereo.
std::optional<int> TrayAnimationTick(int32_t animTray, int32_t& animCounter, bool muted,
                                     int32_t card, const std::function<int()>& stereoPresent);

// The same on the radio state's AnimTray, AnimCounter and Card.
std::optional<int> TrayAnimationTick(RadioState& state, bool muted,
                                     const std::function<int()>& stereoPresent);

// Where every picture change costs the tray host milliseconds whatever it shows (a
// StatusNotifierItem host), the animation's frames come at most one per `gap`, in their own
// order (0, 3, 4 without stereo; 2, 5, 6 with it), while a change of state (muted, mono,
// stereo) shows at once. A gap of 0 passes every picture as it comes.
class TrayPicturePace {
  public:
    void setGap(int64_t gapMs) { gapMs_ = gapMs; }
    int64_t gap() const { return gapMs_; }
    // The picture to show now for `wanted`, or nothing to leave the shown one as it is. Called
    // on every tick, a held frame follows once the gap is over.
    std::optional<int> next(int wanted, int64_t nowMs);
    int shown() const { return shown_; }

  private:
    int64_t gapMs_ = 0;
    int shown_ = -1;
    int64_t shownAt_ = 0;
};

}  // namespace kelvari
