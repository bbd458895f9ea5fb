#pragma once
// One record per card family: whoever needs a family's facts reads them here, so a family is
// known in one place. Adding a family is its driver file and one line in the table.
#include <cstdint>
#include <span>
#include <string_view>

#include "drivers/card_driver.h"
#include "platform/card/card_facts.h"

namespace kelvari {

// How the program reaches a family's card.
enum class CardReach {
    Ports,       // I/O ports from the base port Port on, through the port access
    DeviceFile,  // a device file (such as /dev/radio0), through the radio device
};

struct CardFamily {
    int32_t card;         // the stored FMSystem value and the place in the card choice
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
// The families the card choice offers: those built on this system (the radio device family
// exists on Linux only, and comes last).
std::span<const CardFamily> offeredFamilies();
// The family of a card number, or null for a number no family has.
const CardFamily* cardFamily(int32_t card);

// The rule of every family that takes the slider position itself as its level.
std::optional<uint8_t> volumeLevelIsPosition(int32_t position);

}  // namespace kelvari
