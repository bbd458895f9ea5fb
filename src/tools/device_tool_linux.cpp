#include <cstdio>
#include <ostream>

#include "platform/radio_device/radio_device.h"
#include "tools/device_tool.h"

namespace kelvari {

std::vector<std::string> radioDeviceListLines(RadioSystemCalls& system, std::ostream& err) {
    std::vector<std::string> lines;
    for (const RadioNode& node : listRadioDevices(system)) {
        if (!node.info) {
            err << "kelvarictl: " << node.error << '\n';
            continue;
        }
        const RadioDeviceInfo& i = *node.info;
        lines.push_back(node.path + " card=\"" + i.card + "\" tuner=\"" + i.tuner +
                        "\" range=" + std::to_string(i.lowHz) + "-" + std::to_string(i.highHz) +
                        " rds=" + (i.rds ? "1" : "0"));
    }
    return lines;
}

std::optional<std::string> radioDeviceStatusLine(RadioDevice& device) {
    const auto frequency = device.frequency();
    const auto tuner = device.readTuner();
    const auto muted = device.readMuted();
    if (!device.error().empty()) return std::nullopt;
    return "frequency " + std::to_string(frequency.value_or(0)) + " signal " +
           std::to_string(tuner ? tuner->signal : 0) + " stereo " +
           (tuner && tuner->stereo ? "1" : "0") + " muted " + (muted.value_or(false) ? "1" : "0");
}

std::optional<std::vector<std::string>> radioDeviceRdsLines(const std::string& path,
                                                            RadioDevice& device,
                                                            RadioSystemCalls& system, int seconds,
                                                            std::ostream& err) {
    if (!device.info().rds) return std::vector<std::string>{"rds none"};
    RdsReader reader(path, system);
    if (!reader.readFor(seconds * 1000)) {
        // Another program reading the stream leaves us none; anything else is the device failing.
        err << "kelvarictl: " << reader.error() << '\n';
        if (!reader.busy()) return std::nullopt;
    }
    std::vector<std::string> lines;
    const RdsInfo& rds = reader.info();
    if (rds.pi) {
        char pi[16];
        std::snprintf(pi, sizeof pi, "pi 0x%04x", unsigned(*rds.pi));
        lines.push_back(pi);
    }
    if (rds.ps) lines.push_back("ps \"" + *rds.ps + "\"");
    if (rds.pty) lines.push_back("pty " + std::to_string(*rds.pty));
    if (rds.rt) lines.push_back("rt \"" + *rds.rt + "\"");
    if (lines.empty()) lines.push_back("rds none");
    return lines;
}

}  // namespace kelvari
