#include "platform/sound/sound_source.h"

#include <fstream>
#include <regex>
#include <system_error>

namespace kelvari {
namespace {

namespace fs = std::filesystem;

// The hardware a device node belongs to: the USB device above a USB interface, else the device
// itself (a PCI sound card with a tuner on it).
std::optional<fs::path> hardwareOf(const fs::path& deviceLink) {
    std::error_code ec;
    const fs::path device = fs::canonical(deviceLink, ec);
    if (ec) return std::nullopt;
    for (fs::path p = device; p.has_relative_path(); p = p.parent_path()) {
        if (fs::exists(p / "idVendor", ec)) return p;
        if (p == p.parent_path()) break;
    }
    return device;
}

std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

std::optional<std::string> soundSourceForRadio(const fs::path& sysfsRoot,
                                               const std::string& radioNode) {
    const std::string name = fs::path(radioNode).filename().string();
    const auto radio = hardwareOf(sysfsRoot / "class" / "video4linux" / name / "device");
    if (!radio) return std::nullopt;
    std::error_code ec;
    fs::directory_iterator cards(sysfsRoot / "class" / "sound", ec);
    if (ec) return std::nullopt;
    static const std::regex cardName("card([0-9]+)");
    std::optional<std::string> found;
    int foundCard = -1;
    for (const fs::directory_entry& entry : cards) {
        std::smatch m;
        const std::string card = entry.path().filename().string();
        if (!std::regex_match(card, m, cardName)) continue;
        const auto hardware = hardwareOf(entry.path() / "device");
        if (!hardware || *hardware != *radio) continue;
        // The lowest capture device of the lowest such card.
        const int number = std::stoi(m[1]);
        if (foundCard >= 0 && number > foundCard) continue;
        const std::regex capture("pcmC" + std::string(m[1]) + "D([0-9]+)c");
        int lowest = -1;
        for (const fs::directory_entry& pcm : fs::directory_iterator(entry.path(), ec)) {
            std::smatch d;
            const std::string pcmName = pcm.path().filename().string();
            if (!std::regex_match(pcmName, d, capture)) continue;
            const int device = std::stoi(d[1]);
            if (lowest < 0 || device < lowest) lowest = device;
        }
        if (lowest < 0) continue;
        std::string id = firstLine(entry.path() / "id");
        if (id.empty()) id = m[1];
        found = "plughw:CARD=" + id + ",DEV=" + std::to_string(lowest);
        foundCard = number;
    }
    return found;
}

}  // namespace kelvari
