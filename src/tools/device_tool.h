#pragma once
// kelvarictl's commands for the Linux radio devices: the list of devices, a device's status and
// what its station sends over RDS, as the lines kelvarictl prints.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/tool_output.h"

namespace kelvari {

class CardDispatch;
class RadioDevice;
class RadioSystemCalls;
enum class Region;

// One line per radio device: PATH card="CARD" tuner="TUNER" range=LOW-HIGH rds=0|1. A node that
// cannot be asked is told on err and left out.
std::vector<std::string> radioDeviceListLines(RadioSystemCalls& system, ToolOutput& err);
// "frequency HZ signal N stereo 0|1 muted 0|1"; none when the device failed (its error() says
// why).
std::optional<std::string> radioDeviceStatusLine(RadioDevice& device);
// What arrives over RDS within `seconds`: "pi 0x....", "ps \"...\"" (then " scrolls"),
// "pty N \"NAME\"" (by RBDS's table when rbds), "tp 0|1 ta 0|1", "rt \"...\"", "artist \"...\"",
// "title \"...\"", "clock YYYY-MM-DD HH:MM", or "rds none". None when the device failed, told on
// err; another program holding the stream is told on err and what arrived is still given.
std::optional<std::vector<std::string>> radioDeviceRdsLines(const std::string& path,
                                                            RadioDevice& device,
                                                            RadioSystemCalls& system, int seconds,
                                                            bool rbds, ToolOutput& err);

// What seek and scan all work with besides the device.
struct RadioDeviceFind {
    std::string path;
    Region region;
    int psWaitMs = 6000;                // per station, for its RDS name; 0: no names
    std::function<void(int ms)> sleep;  // while the tuner settles; empty: a real sleep
    std::function<bool()> cancelled;    // the user stopped it; empty: never
};
// Lines to print, and the reason the device failed (empty when it did not).
struct DeviceLines {
    std::vector<std::string> lines;
    std::string error;
};
// "found HZ by hardware seek", "found HZ by scan (WHY)" or "found none by ...".
DeviceLines radioDeviceSeekLines(CardDispatch& dispatch, RadioDevice& device,
                                 RadioSystemCalls& system, const RadioDeviceFind& find, bool up);
// One line per station, HZ signal N stereo 0|1 ps "NAME", then "stations N by ...". The
// stations found before a failure are given with it.
DeviceLines radioDeviceScanAllLines(CardDispatch& dispatch, RadioDevice& device,
                                    RadioSystemCalls& system, const RadioDeviceFind& find);

}  // namespace kelvari
