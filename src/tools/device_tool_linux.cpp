/*
 * Turns what a Linux radio device reports into printable lines: the device list, one device's
 * status, its RDS data, and the results of a seek or a full scan. Seek and scan share one path:
 * withFinder picks the band, prepares the hooks and a StationFinder, then hands the finder to a
 * lambda that formats its report. Text from the device or the air passes through quoted() before
 * it is printed. Failures travel by different routes: on err for the list and RDS, as an empty
 * optional for status and RDS, and in DeviceLines::error for seek and scan.
 */
#include <cstdio>
#include <ctime>

#include "core/band.h"
#include "core/radio_device/radio_device_session.h"
#include "core/scan/station_finder.h"
#include "platform/radio_device/radio_device.h"
#include "platform/radio_device/rds.h"
#include "tools/device_tool.h"

namespace kelvari {

namespace {

// A text from the device or the air between quotes, a quote or backslash in it escaped, so a
// line reads back the same way whatever a station sends.
std::string quoted(const std::string& text) {
    // For example, the five characters A"B\C come out as "A\"B\\C", quotes included. Other bytes,
    // control characters among them, pass through unchanged.
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

}  // namespace

std::vector<std::string> radioDeviceListLines(RadioSystemCalls& system, ToolOutput& err) {
    std::vector<std::string> lines;
    for (const RadioNode& node : listRadioDevices(system)) {
        // One node that cannot be asked doesn't end the listing; the rest are still printed.
        if (!node.info) {
            err << "kelvarictl: " << node.error << '\n';
            continue;
        }
        const RadioDeviceInfo& i = *node.info;
        lines.push_back(node.path + " card=" + quoted(i.card) + " tuner=" + quoted(i.tuner) +
                        " range=" + std::to_string(i.lowHz) + "-" + std::to_string(i.highHz) +
                        " rds=" + (i.rds ? "1" : "0"));
    }
    return lines;
}

std::optional<std::string> radioDeviceStatusLine(RadioDevice& device) {
    const auto frequency = device.frequency();
    const auto tuner = device.readTuner();
    const auto muted = device.readMuted();
    // Checked once, after all three reads and before any value is used. Past this point a value
    // that is absent without an error prints as 0.
    if (!device.error().empty()) return std::nullopt;
    return "frequency " + std::to_string(frequency.value_or(0)) + " signal " +
           std::to_string(tuner ? tuner->signal : 0) + " stereo " +
           (tuner && tuner->stereo ? "1" : "0") + " muted " + (muted.value_or(false) ? "1" : "0");
}

std::optional<std::vector<std::string>> radioDeviceRdsLines(const std::string& path,
                                                            RadioDevice& device,
                                                            RadioSystemCalls& system, int seconds,
                                                            bool rbds, ToolOutput& err) {
    // Answered before a reader is created, so a device without RDS costs no waiting.
    if (!device.info().rds) return std::vector<std::string>{"rds none"};
    RdsReader reader(path, system);
    reader.setRbds(rbds);
    // The reader takes milliseconds, so 5 seconds become 5000; the product has to fit an int.
    if (!reader.readFor(seconds * 1000)) {
        // Another program reading the stream leaves us none; anything else is the device failing.
        err << "kelvarictl: " << reader.error() << '\n';
        if (!reader.busy()) return std::nullopt;
    }
    std::vector<std::string> lines;
    const RdsInfo& rds = reader.info();
    if (rds.pi) {
        // Room for the prefix and even eight hex digits with the terminator. Shorter values are
        // padded to four: 0x232 prints as "pi 0x0232".
        char pi[16];
        std::snprintf(pi, sizeof pi, "pi 0x%04x", unsigned(*rds.pi));
        lines.push_back(pi);
    }
    if (rds.ps) lines.push_back("ps " + quoted(*rds.ps) + (rds.psScrolls ? " scrolls" : ""));
    if (rds.pty)
        lines.push_back("pty " + std::to_string(*rds.pty) +
                        (rds.ptyName.empty() ? "" : " " + quoted(rds.ptyName)));
    // Either flag alone brings out the whole line, with the one not received shown as 0.
    if (rds.tp || rds.ta)
        lines.push_back(std::string("tp ") + (rds.tp.value_or(false) ? "1" : "0") + " ta " +
                        (rds.ta.value_or(false) ? "1" : "0"));
    if (rds.rt) lines.push_back("rt " + quoted(*rds.rt));
    if (rds.artist) lines.push_back("artist " + quoted(*rds.artist));
    if (rds.title) lines.push_back("title " + quoted(*rds.title));
    if (rds.clock) {
        // Printed in this machine's time zone, not the station's. The text is 22 characters, and
        // if the conversion fails the line is left out.
        const std::time_t when = std::time_t(*rds.clock);
        std::tm local{};
        char text[32];
        if (localtime_r(&when, &local) &&
            std::strftime(text, sizeof text, "clock %Y-%m-%d %H:%M", &local))
            lines.push_back(text);
    }
    // Also reached when the stream was busy and nothing had arrived, after the message on err.
    if (lines.empty()) lines.push_back("rds none");
    return lines;
}

namespace {

// The service name of the station just tuned, waiting up to ms for it; empty when none came
// (or another program holds the RDS stream).
std::string serviceNameNow(RdsReader& reader, int ms) {
    // Blocks still buffered belong to the station before.
    reader.readSome(0);
    // Has to follow the drain above, which may itself fill in the old station's name; readUntil
    // would then be satisfied at once by that name.
    reader.reset();
    reader.readUntil(ms, [](const RdsInfo& info) { return info.ps.has_value(); });
    return reader.info().ps.value_or(std::string());
}

// Runs find over the region's band on the device, with RDS names when asked for.
template <class Find>
DeviceLines withFinder(CardDispatch& dispatch, RadioDevice& device, RadioSystemCalls& system,
                       const RadioDeviceFind& find, Find run) {
    // Without a usable band nothing is run, and the reason goes back prefixed with the device
    // path.
    const BandChoice band = bandForDevice(find.region, device.info());
    if (!band.band) return {{}, find.path + ": " + band.error};
    // Declared ahead of the hooks and the finder because the nameOf lambda refers to it; it is
    // therefore destroyed after them.
    std::optional<RdsReader> names;
    StationFinder::Hooks hooks;
    hooks.sleep = find.sleep;
    hooks.cancelled = find.cancelled;
    // Otherwise nameOf stays empty and no RDS reader is created.
    if (find.psWaitMs > 0 && device.info().rds) {
        names.emplace(find.path, system);
        names->setRbds(find.region == Region::Americas);
        hooks.nameOf = [&](uint32_t) { return serviceNameNow(*names, find.psWaitMs); };
    }
    StationFinder finder(dispatch, *band.band, hooks);
    // The finder and the reader end with this call, so run must return finished lines and keep no
    // reference to the finder.
    return run(finder);
}

}  // namespace

DeviceLines radioDeviceSeekLines(CardDispatch& dispatch, RadioDevice& device,
                                 RadioSystemCalls& system, const RadioDeviceFind& find, bool up) {
    return withFinder(dispatch, device, system, find, [&](StationFinder& finder) -> DeviceLines {
        const FindReport report = finder.seek(up);
        // Unlike the full scan, a failed seek returns no lines, only the error.
        if (!report.error.empty()) return {{}, report.error};
        return {{(report.stations.empty() ? std::string("found none")
                                          : "found " + std::to_string(report.stations[0].hz)) +
                 " by " + report.method()},
                {}};
    });
}

DeviceLines radioDeviceScanAllLines(CardDispatch& dispatch, RadioDevice& device,
                                    RadioSystemCalls& system, const RadioDeviceFind& find) {
    return withFinder(dispatch, device, system, find, [&](StationFinder& finder) -> DeviceLines {
        const FindReport report = finder.findAll();
        DeviceLines result;
        // Filled before the error is looked at, so stations found ahead of a failure are kept.
        for (const FoundStation& s : report.stations)
            result.lines.push_back(std::to_string(s.hz) + " signal " +
                                   std::to_string(s.reading.signal) + " stereo " +
                                   (s.reading.stereo ? "1" : "0") + " ps " + quoted(s.name));
        result.error = report.error;
        // The closing count appears only after a scan without error, so its absence marks a
        // partial list.
        if (result.error.empty())
            result.lines.push_back("stations " + std::to_string(report.stations.size()) + " by " +
                                   report.method());
        return result;
    });
}

}  // namespace kelvari
