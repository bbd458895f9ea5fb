#pragma once
// One record per card family: whoever needs a family's facts reads them here, so a family is
// known in one place. Adding a family is its driver file and one line in the table.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "drivers/card_driver.h"
#include "platform/card/card_facts.h"

namespace kelvari {

// How the program reaches a family's card.
enum class CardReach {
    Ports,       // I/O ports from the base port Port on, through the port access
    DeviceFile,  // a device file (such as /dev/radio0), through the radio device
};

struct CardFamily {
    int32_t card;         // the stored FMSystem value
    const char* key;      // kelvarictl's --card name
    const char* caption;  // the card choice's caption in the properties panel, as users see it
    CardReach reach;
    const CardOperations* operations;  // null: the family is not built on this system
    VolumeRule volumeLevel;

    // Only a family with a stereo operation is asked; the others count as stereo.
    bool reportsStereo() const { return operations && operations->StereoPresent; }
};

// Every family, in card-number order (a family's card is its index).
std::span<const CardFamily> cardFamilies();
// The families the card choice offers, in card-number order: those built on this system (the
// radio device family exists on Linux only). A family after one not built here is offered too,
// so an item's place in the choice need not be its card number: map with the two below.
std::span<const CardFamily> offeredFamilies();
// The families of a table with operations on this system, in the table's order.
std::vector<CardFamily> familiesBuilt(std::span<const CardFamily> families);
// The card choice's item that shows a card number: its family's, else the last item before it
// (a number past the list shows as the last item); -1 for a negative number. Of the offered
// families, or of the list given.
int offeredIndexOf(int32_t card);
int indexShowing(std::span<const CardFamily> choice, int32_t card);
// The card number of a card choice's item, or -1 for none.
int32_t offeredCard(int index);
int32_t cardAt(std::span<const CardFamily> choice, int index);
// The card box holds the families as radio buttons legibly in kCardChoiceRows rows of
// kCardChoiceColumns columns; more families than that are listed in a drop-down list in the
// box instead, which holds any number: the shaped window has no room for a taller box.
constexpr int kCardChoiceRows = 3, kCardChoiceColumns = 2;
constexpr bool cardChoiceIsList(size_t families) {
    return families > size_t(kCardChoiceRows * kCardChoiceColumns);
}
// The family of a card number, or null for a number no family has.
const CardFamily* cardFamily(int32_t card);

// The rule of every family that takes the slider position itself as its level.
std::optional<uint8_t> volumeLevelIsPosition(int32_t position);

}  // namespace kelvari
