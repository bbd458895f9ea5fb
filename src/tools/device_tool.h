#pragma once
// kelvarictl's commands for the Linux radio devices: the list of devices, a device's status and
// what its station sends over RDS, as the lines kelvarictl prints.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kelvari {

class RadioDevice;
class RadioSystemCalls;

// One line per radio device: PATH card="CARD" tuner="TUNER" range=LOW-HIGH rds=0|1. A node that
// cannot be asked is told on err and left out.
std::vector<std::string> radioDeviceListLines(RadioSystemCalls& system, std::ostream& err);
// "frequency HZ signal N stereo 0|1 muted 0|1"; none when the device failed (its error() says
// why).
std::optional<std::string> radioDeviceStatusLine(RadioDevice& device);
// What arrives over RDS within `seconds`: "pi 0x....", "ps \"...\"", "pty N", "rt \"...\"" or
// "rds none". None when the device failed, told on err; another program holding the stream
// is told on err and what arrived is still given.
std::optional<std::vector<std::string>> radioDeviceRdsLines(const std::string& path,
                                                            RadioDevice& device,
                                                            RadioSystemCalls& system, int seconds,
                                                            std::ostream& err);

}  // namespace kelvari
