#pragma once
// Where a radio device's sound arrives: the capture device of the sound card that sits on the
// same USB device (or the same card) as the radio node, read from sysfs.
#include <filesystem>
#include <optional>
#include <string>

namespace kelvari {

// "plughw:CARD=<id>,DEV=<n>" for radioNode ("/dev/radio0"), or nothing when no sound card with
// a capture device shares its hardware. sysfsRoot is "/sys" but for tests.
std::optional<std::string> soundSourceForRadio(const std::filesystem::path& sysfsRoot,
                                               const std::string& radioNode);

}  // namespace kelvari
