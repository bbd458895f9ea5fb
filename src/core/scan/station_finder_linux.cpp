/*
 * Looks for stations through the dispatch, trying the tuner's own seek first and falling back on a
 * step-by-step scan. Both public calls note the tuned frequency before anything moves it, so that
 * the fallback or the end of a full pass can return there. One report is handed down through the
 * helpers as their shared state: a failing device call leaves its error in it, and the loops ask
 * stopped() between steps, which answers true on an error or a cancel. In a scan, neighbouring
 * grid steps that pass the test count as one station, kept at the best of them.
 */
#include <chrono>
#include <cstring>
#include <thread>

#include "core/radio_device/radio_device_session.h"
#include "core/scan/station_finder.h"

namespace kelvari {

namespace {
// Of the grid steps in a row that pass the test, the one nearest the station: the strongest,
// then the one the AFC says is closest.
bool better(const TunerReading& a, const TunerReading& b) {
    // A full tie gives false, so the reading already held stays. With equal signals an AFC of
    // -2000 beats one of 5000, as the sign is ignored.
    if (a.signal != b.signal) return a.signal > b.signal;
    return std::abs(int64_t(a.afcHz)) < std::abs(int64_t(b.afcHz));
}

std::string seekFailure(int error) {
    if (error == ETIMEDOUT)
        return "the tuner's seek did not end within " +
               std::to_string(RadioDevice::kSeekTimeoutMs / 1000) + " s";
    return std::string("the tuner's seek failed: ") + std::strerror(error);
}
}  // namespace

StationFinder::StationFinder(CardDispatch& dispatch, FmBand band, Hooks hooks)
    : dispatch_(dispatch), band_(band), hooks_(std::move(hooks)) {}

void StationFinder::sleep(int ms) {
    if (hooks_.sleep)
        hooks_.sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool StationFinder::stopped(FindReport& report) {
    // The error is looked at first, so a pass that has already failed is not marked as cancelled
    // on top.
    if (!report.error.empty()) return true;
    if (hooks_.cancelled && hooks_.cancelled()) report.cancelled = true;
    return report.cancelled;
}

std::optional<uint32_t> StationFinder::tunedNow(FindReport& report) {
    const auto hz = dispatch_.onRadioDevice([&](RadioDevice& d, StationTest&) {
        const auto f = d.frequency();
        if (!f) report.error = d.error();
        return f;
    });
    // Two layers of optional: the outer one is empty without a device, the inner one after a
    // failed read, whose error the lambda has already stored.
    if (!hz) {
        if (report.error.empty()) report.error = "no radio device is in use";
        return std::nullopt;
    }
    return *hz;
}

bool StationFinder::tune(uint32_t hz, FindReport& report) {
    const auto tuned = dispatch_.onRadioDevice([&](RadioDevice& d, StationTest&) {
        if (d.tune(hz)) return true;
        report.error = d.error();
        return false;
    });
    if (!tuned && report.error.empty()) report.error = "no radio device is in use";
    return tuned.value_or(false);
}

std::optional<StationFinder::Reading> StationFinder::test(uint32_t hz, FindReport& report) {
    if (!tune(hz, report)) return std::nullopt;
    // A station must pass twice: the first reading after a tune may still be settling.
    Reading result;
    // The first read that fails the test ends it, so an empty step costs one settling wait of 20
    // ms and a station two. The reading handed back is the last one taken.
    for (int read = 0; read < 2; ++read) {
        sleep(kSettleMs);
        const auto reading =
            dispatch_.onRadioDevice([&](RadioDevice& d, StationTest& t) -> std::optional<Reading> {
                const auto r = d.readTuner();
                if (!r) {
                    report.error = d.error();
                    return std::nullopt;
                }
                return Reading{t.station(*r), *r};
            });
        if (!reading || !*reading) {
            if (report.error.empty()) report.error = "no radio device is in use";
            return std::nullopt;
        }
        result = **reading;
        if (!result.station) break;
    }
    return result;
}

// Reads wherever the tuner stands, without tuning, waiting or testing. hz only labels the result,
// so this belongs straight after the seek that stopped there.
std::optional<FoundStation> StationFinder::readStation(uint32_t hz, FindReport& report) {
    const auto reading =
        dispatch_.onRadioDevice([&](RadioDevice& d, StationTest&) -> std::optional<TunerReading> {
            const auto r = d.readTuner();
            if (!r) report.error = d.error();
            return r;
        });
    if (!reading || !*reading) {
        if (report.error.empty()) report.error = "no radio device is in use";
        return std::nullopt;
    }
    return FoundStation{hz, **reading, {}};
}

SeekResult StationFinder::seekNow(bool up, bool wrap, FindReport& report) {
    const auto result = dispatch_.onRadioDevice([&](RadioDevice& d, StationTest&) {
        SeekResult r = d.seek(up, wrap);
        // Stayed and Failed leave the report's error empty on purpose: an error would end the
        // whole pass, while these two still let the scan take over.
        if (r.outcome == SeekOutcome::DeviceFailed) report.error = d.error();
        return r;
    });
    if (!result) {
        report.error = "no radio device is in use";
        return {SeekOutcome::DeviceFailed};
    }
    return *result;
}

// True also covers a failed device, with the error in the report, so that seek() starts no scan on
// it. False comes with scanBecause filled in.
bool StationFinder::hardwareSeek(bool up, FindReport& report) {
    const auto info =
        dispatch_.onRadioDevice([](RadioDevice& d, StationTest&) { return d.info(); });
    if (!info) {
        report.error = "no radio device is in use";
        return true;
    }
    auto seekOnce = [&] { return seekNow(up, true, report); };
    SeekResult result = seekOnce();
    // A tuner that stops at the band's edge goes on from the other one, as a wrapping one does.
    if (result.outcome == SeekOutcome::NoStation && !info->seekWraps) {
        const uint32_t edge = up ? band_.lowHz : band_.highHz;
        if (!tune(edge, report)) return true;
        // The edge is tested by itself because the second seek starts from it and looks further
        // on. Going up in a band of 87.5 to 108 MHz, that is 87.5 MHz.
        if (const auto atEdge = test(edge, report); atEdge && atEdge->station) {
            report.hardwareSeek = true;
            report.stations.push_back({edge, atEdge->tuner, {}});
            return true;
        }
        if (!report.error.empty()) return true;
        result = seekOnce();
    }
    switch (result.outcome) {
        case SeekOutcome::Moved:
            report.hardwareSeek = true;
            if (auto station = readStation(result.hz, report))
                report.stations.push_back(std::move(*station));
            return true;
        case SeekOutcome::NoStation:
            report.hardwareSeek = true;
            return true;
        case SeekOutcome::DeviceFailed:
            return true;
        case SeekOutcome::Stayed:
            report.scanBecause = "the tuner's seek returned without moving";
            return false;
        case SeekOutcome::Failed:
            report.scanBecause = seekFailure(result.error);
            return false;
        case SeekOutcome::Unsupported:
            break;
    }
    report.scanBecause = "the tuner cannot seek";
    return false;
}

void StationFinder::scanFrom(uint32_t from, bool up, FindReport& report) {
    const uint32_t step = band_.stepHz;
    // Both ends count, hence the 1: 87.5 to 108 MHz in steps of 0.1 MHz makes 206 points.
    const uint32_t points = (band_.highHz - band_.lowHz) / step + 1;
    // Started between two steps: the first candidate is the grid's next step that way.
    uint32_t at = snapToGrid(from, band_);
    const bool onGrid = at == from;
    // Snapping may land behind the start. From 95.13 MHz snapped to 95.1, going up moves on to
    // 95.2, while going down keeps 95.1, which already lies that way.
    if (!onGrid && up && at < from && at < band_.highHz) at += step;
    if (!onGrid && !up && at > from && at > band_.lowHz) at -= step;
    auto next = [&](uint32_t hz) {
        if (up) return hz >= band_.highHz ? band_.lowHz : hz + step;
        return hz <= band_.lowHz ? band_.highHz : hz - step;
    };
    if (onGrid) at = next(at);
    std::optional<FoundStation> best;
    // The count ends a scan begun off the grid after one round; one begun on the grid ends when it
    // comes back to its start.
    for (uint32_t visited = 0; visited < points; ++visited, at = next(at)) {
        if (stopped(report)) return;
        // Never the starting frequency itself: a scan moves on.
        if (onGrid && at == from) break;
        const auto reading = test(at, report);
        if (!reading) return;
        if (reading->station && (!best || better(reading->tuner, best->reading))) {
            best = FoundStation{at, reading->tuner, {}};
            continue;
        }
        // The first step that fails after a passing one closes the run, so best is then final.
        if (best) break;
    }
    if (best) {
        // The tuner has moved past the best step by now, so it is tuned again.
        tune(best->hz, report);
        report.stations.push_back(std::move(*best));
    } else {
        tune(from, report);
    }
}

FindReport StationFinder::seek(bool up) {
    FindReport report;
    const auto from = tunedNow(report);
    if (!from) return report;
    if (hardwareSeek(up, report)) return report;
    // What the seek left behind is of no use: back to where the user was.
    if (!tune(*from, report)) return report;
    scanFrom(*from, up, report);
    return report;
}

void StationFinder::hardwarePass(FindReport& report) {
    // Each seek goes on from the station before, bounded: past the top the pass is through.
    if (!tune(band_.lowHz, report)) return;
    // Seeks look beyond the frequency they start from, so a station on the lowest one needs this
    // test of its own.
    if (const auto atLow = test(band_.lowHz, report); atLow && atLow->station)
        report.stations.push_back({band_.lowHz, atLow->tuner, {}});
    // The frequency the last seek reached. It must rise each time: after 107.9 MHz, an answer of
    // 88.1 means the tuner wrapped, and the pass ends instead of listing stations twice.
    uint32_t last = band_.lowHz;
    const uint32_t most = (band_.highHz - band_.lowHz) / band_.stepHz + 1;
    for (uint32_t seeks = 0; seeks < most && !stopped(report); ++seeks) {
        const SeekResult result = seekNow(true, false, report);
        if (result.outcome == SeekOutcome::Stayed || result.outcome == SeekOutcome::Failed) {
            // Partway, the stations above would be lost without a word: the scan does the rest.
            report.scanBecause = result.outcome == SeekOutcome::Stayed
                                     ? "the tuner's seek returned without moving"
                                     : seekFailure(result.error);
            report.scannedFromHz = last;
            const uint32_t from = snapToGrid(last, band_);
            // After a station at 95.1 MHz the scan resumes on that station and must skip it. Only
            // when nothing was found and no seek has moved does the lowest step count as new.
            scanPass(report, from, last != band_.lowHz || !report.stations.empty());
            return;
        }
        if (result.outcome != SeekOutcome::Moved || result.hz <= last || result.hz > band_.highHz)
            return;
        last = result.hz;
        // A failed read stores its error, and stopped() then ends the loop before another seek.
        if (auto station = readStation(result.hz, report))
            report.stations.push_back(std::move(*station));
    }
}

void StationFinder::scanPass(FindReport& report, uint32_t fromHz, bool skipFirst) {
    // The best step of the run in progress. If 95.0, 95.1 and 95.2 pass with 95.1 strongest, the
    // failing 95.3 adds 95.1 alone to the report.
    std::optional<FoundStation> best;
    for (uint32_t hz = fromHz; hz <= band_.highHz; hz += band_.stepHz) {
        if (stopped(report)) return;
        const auto reading = test(hz, report);
        if (!reading) return;
        if (skipFirst) {
            // Still on the station found before: its neighbouring steps are no new one.
            if (reading->station) continue;
            skipFirst = false;
        }
        if (reading->station) {
            if (!best || better(reading->tuner, best->reading))
                best = FoundStation{hz, reading->tuner, {}};
        } else if (best) {
            report.stations.push_back(std::move(*best));
            best.reset();
        }
    }
    // A run that reaches the top of the band has no failing step after it to close it.
    if (best) report.stations.push_back(std::move(*best));
}

FindReport StationFinder::findAll() {
    FindReport report;
    const auto from = tunedNow(report);
    if (!from) return report;
    // The tuner's seek serves the pass only when a first seek shows it really moves.
    const auto first = [&]() -> std::optional<SeekResult> {
        const auto info =
            dispatch_.onRadioDevice([](RadioDevice& d, StationTest&) { return d.info(); });
        if (!info || (!info->seekBounded && !info->seekWraps)) return std::nullopt;
        if (!tune(band_.lowHz, report)) return std::nullopt;
        return seekNow(true, false, report);
    }();
    if (!report.error.empty()) return report;
    if (first &&
        (first->outcome == SeekOutcome::Moved || first->outcome == SeekOutcome::NoStation)) {
        report.hardwareSeek = true;
        hardwarePass(report);
    } else {
        report.scanBecause = !first ? "the tuner cannot seek"
                             : first->outcome == SeekOutcome::Stayed
                                 ? "the tuner's seek returned without moving"
                                 : seekFailure(first->error);
        scanPass(report, band_.lowHz);
    }
    // Names come after the pass, since each needs its station tuned again. A cancel or failure
    // here keeps the stations found and leaves the remaining names empty.
    if (hooks_.nameOf) {
        for (FoundStation& station : report.stations) {
            if (stopped(report) || !tune(station.hz, report)) break;
            station.name = trimmedServiceName(hooks_.nameOf(station.hz));
        }
    }
    // A cancelled pass also returns to the starting frequency.
    if (report.error.empty()) tune(*from, report);
    return report;
}

}  // namespace kelvari
