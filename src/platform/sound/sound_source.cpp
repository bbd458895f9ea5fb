/*
 * Finds which ALSA capture device carries a radio's sound by comparing sysfs paths. The radio node
 * and the sound cards are both reduced to a hardware directory by hardwareOf(), and a card whose
 * directory equals the radio's is a candidate. Among candidates with a capture device the lowest
 * card number wins, and its lowest capture device goes into the returned name.
 */
#include "platform/sound/sound_source.h"

#include <system_error>

#include "platform/system/text_file.h"

namespace kelvari {
namespace {

namespace fs = std::filesystem;

// The hardware a device node belongs to: the USB device above a USB interface, else the device
// itself (a PCI sound card with a tuner on it).
std::optional<fs::path> hardwareOf(const fs::path& deviceLink) {
    std::error_code ec;
    const fs::path device = fs::canonical(deviceLink, ec);
    if (ec) return std::nullopt;
    // The walk starts at the deepest directory, so the nearest ancestor holding idVendor wins:
    // from .../1-2/1-2:1.0 it stops at .../1-2. The radio and sound interfaces of one USB device
    // thus give the same path.
    for (fs::path p = device; p.has_relative_path(); p = p.parent_path()) {
        if (fs::exists(p / "idVendor", ec)) return p;
        if (p == p.parent_path()) break;
    }
    return device;
}

std::string firstLineOf(const fs::path& file) {
    // firstLine() returns a view into the text just read, so it is copied before that temporary
    // dies. An unreadable file gives an empty string.
    return std::string(firstLine(readTextFile(file.string()).value_or("")));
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
    std::optional<std::string> found;
    int foundCard = -1;
    for (const fs::directory_entry& entry : cards) {
        const std::string card = entry.path().filename().string();
        // The directory also lists entries such as controlC0 and pcmC0D0p; "card1" passes and
        // gives "1".
        const auto cardDigits = digitsBetween(card, "card", "");
        if (!cardDigits) continue;
        const std::string cardNumber(*cardDigits);
        const auto hardware = hardwareOf(entry.path() / "device");
        if (!hardware || *hardware != *radio) continue;
        // The lowest capture device of the lowest such card.
        const int number = std::stoi(cardNumber);
        // Directory order is unspecified, so a later card0 must still be able to replace card1.
        if (foundCard >= 0 && number > foundCard) continue;
        const std::string capturePrefix = "pcmC" + cardNumber + "D";
        int lowest = -1;
        for (const fs::directory_entry& pcm : fs::directory_iterator(entry.path(), ec)) {
            const std::string pcmName = pcm.path().filename().string();
            // For card 1, "pcmC1D0c" gives 0, while the playback node "pcmC1D0p" fails on the
            // suffix.
            const auto deviceDigits = digitsBetween(pcmName, capturePrefix, "c");
            if (!deviceDigits) continue;
            const int device = std::stoi(std::string(*deviceDigits));
            if (lowest < 0 || device < lowest) lowest = device;
        }
        if (lowest < 0) continue;
        std::string id = firstLineOf(entry.path() / "id");
        // ALSA accepts a card's number as well as its id after CARD=.
        if (id.empty()) id = cardNumber;
        found = "plughw:CARD=" + id + ",DEV=" + std::to_string(lowest);
        foundCard = number;
    }
    return found;
}

}  // namespace kelvari
