#pragma once
// Finding stations on a radio device: the next one up or down, or every one in the band in one
// pass. The tuner's own seek where it has one; the program's scan where it has none, where the
// seek comes back without moving (vivid) or fails. The scan steps on the band's grid, quickly
// (tune, let it settle, read), and takes a station by the test that fits the device's signal.
// Runs on the thread that calls it; every device call goes through the dispatch's card lock.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/band.h"
#include "core/dispatch.h"

namespace kelvari {

struct FoundStation {
    uint32_t hz = 0;
    TunerReading reading;
    std::string name;  // the station's RDS name (without the padding); empty when none came
};

struct FindReport {
    std::vector<FoundStation> stations;  // in frequency order (a seek finds one at most)
    bool hardwareSeek = false;           // found by the tuner's seek, not the program's scan
    std::string scanBecause;             // why the scan ran instead: "the tuner cannot seek"
    std::string error;                   // the device failed: the pass ended here
    bool cancelled = false;
    uint32_t scannedFromHz = 0;  // a seek failing partway: the scan did the rest from here
    // "hardware seek", "scan (REASON)" or "hardware seek to 95.1 MHz, then scan (REASON)".
    // Here, not in the Linux file: the receiver names it on every system.
    std::string method() const {
        if (hardwareSeek && scannedFromHz)
            return "hardware seek to " + megahertzText(scannedFromHz) + " MHz, then scan (" +
                   scanBecause + ")";
        if (hardwareSeek) return "hardware seek";
        return scanBecause.empty() ? "scan" : "scan (" + scanBecause + ")";
    }
};

class StationFinder {
  public:
    struct Hooks {
        // Waits while the tuner settles on a new frequency (null: a real sleep).
        std::function<void(int ms)> sleep;
        // The user stopped the pass (null: never).
        std::function<bool()> cancelled;
        // The RDS name of the station tuned now, waiting a bounded time (null: no names).
        std::function<std::string(uint32_t hz)> nameOf;
    };
    StationFinder(CardDispatch& dispatch, FmBand band, Hooks hooks);

    // The next station up or down from the frequency tuned; the device stays on it, or where it
    // was when none is found.
    FindReport seek(bool up);
    // Every station of the band once, named; the device goes back to where it was.
    FindReport findAll();

    static constexpr int kSettleMs = 20;

  private:
    struct Reading {
        bool station = false;
        TunerReading tuner;
    };
    std::optional<uint32_t> tunedNow(FindReport& report);
    bool tune(uint32_t hz, FindReport& report);
    // Tunes hz and tests it: none when the device failed.
    std::optional<Reading> test(uint32_t hz, FindReport& report);
    std::optional<FoundStation> readStation(uint32_t hz, FindReport& report);
    bool stopped(FindReport& report);
    SeekResult seekNow(bool up, bool wrap, FindReport& report);
    // The hardware seek's answer: true when it settled the matter (a station, or none).
    bool hardwareSeek(bool up, FindReport& report);
    void scanFrom(uint32_t from, bool up, FindReport& report);
    void hardwarePass(FindReport& report);
    // From fromHz (on the grid) to the top; a station on fromHz itself was found before it.
    void scanPass(FindReport& report, uint32_t fromHz, bool skipFirst = false);
    void sleep(int ms);

    CardDispatch& dispatch_;
    FmBand band_;
    Hooks hooks_;
};

}  // namespace kelvari
