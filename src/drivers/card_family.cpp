/*
 * Holds the fixed table of card families and answers lookups on it. A card number indexes the full
 * table directly, while the card choice works on a filtered copy that leaves out families without
 * operations, so item positions and card numbers are converted by searching or indexing that copy.
 */
#include "drivers/card_family.h"

#include <algorithm>

namespace kelvari {
namespace {

#ifdef __linux__
constexpr const CardOperations* kLinuxRadio = &kLinuxRadioOperations;
#else
constexpr const CardOperations* kLinuxRadio = nullptr;  // V4L2 exists on Linux only
#endif

// clang-format off
constexpr CardFamily kFamilies[] = {
    // card       key            caption                    reach             operations               volume rule
    {Aztech,      "aztech",      "Aztech/Packard Bell",     CardReach::Ports, &kAztechOperations,      aztechVolumeLevel},
    {RadioTrack,  "radiotrack",  "AIMSLab RadioTrack",      CardReach::Ports, &kRadioTrackOperations,  volumeLevelIsPosition},
    {RadioTrack2, "radiotrack2", "AIMSLab RadioTrack II",   CardReach::Ports, &kRadioTrack2Operations, volumeLevelIsPosition},
    {Zoltrix,     "zoltrix",     "Zoltrix",                 CardReach::Ports, &kZoltrixOperations,     volumeLevelIsPosition},
    {RadioReveal, "radioreveal", "RadioReveal (beta test)", CardReach::Ports, &kRadioRevealOperations, volumeLevelIsPosition},
    {LinuxRadioDevice, "device", "Linux radio device", CardReach::DeviceFile, kLinuxRadio,   volumeLevelIsPosition},
};
// clang-format on

constexpr bool cardIsIndex() {
    for (size_t i = 0; i < std::size(kFamilies); ++i)
        if (kFamilies[i].card != int32_t(i)) return false;
    return true;
}
// cardFamily indexes the table by card number without searching, so a misplaced row would hand out
// another family's operations; this stops the build instead.
static_assert(cardIsIndex(), "the table lists the families in card-number order, none left out");

}  // namespace

std::span<const CardFamily> cardFamilies() { return kFamilies; }

std::span<const CardFamily> offeredFamilies() {
    // Filtered once, on the first call; being static, the vector outlives the spans returned over
    // it.
    static const std::vector<CardFamily> built = familiesBuilt(kFamilies);
    return built;
}

std::vector<CardFamily> familiesBuilt(std::span<const CardFamily> families) {
    std::vector<CardFamily> built;
    for (const CardFamily& f : families)
        if (f.operations) built.push_back(f);
    return built;
}

int offeredIndexOf(int32_t card) { return indexShowing(offeredFamilies(), card); }

int indexShowing(std::span<const CardFamily> choice, int32_t card) {
    if (card < 0) return -1;
    int index = -1;
    // Relies on ascending card numbers, since it stops at the first larger one. With cards 0, 1
    // and 3, card 2 gives index 1 and card 9 gives 2; an empty list leaves -1.
    for (size_t i = 0; i < choice.size() && choice[i].card <= card; ++i) index = int(i);
    return index;
}

int32_t offeredCard(int index) { return cardAt(offeredFamilies(), index); }

int32_t cardAt(std::span<const CardFamily> choice, int index) {
    if (index < 0 || size_t(index) >= choice.size()) return -1;
    return choice[size_t(index)].card;
}

const CardFamily* cardFamily(int32_t card) {
    if (card < 0 || size_t(card) >= std::size(kFamilies)) return nullptr;
    return &kFamilies[card];
}

// Never answers none; the cast keeps the low eight bits, so only 0 to 255 come through unchanged.
std::optional<uint8_t> volumeLevelIsPosition(int32_t position) { return uint8_t(position); }

}  // namespace kelvari
