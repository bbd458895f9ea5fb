#include "drivers/card_driver.h"

namespace kelvari {

// Families whose driver is not built yet are null here and reach no card.
const CardDriver* driverForCard(int32_t card) {
    static const CardDriver* const table[kCardTypeCount] = {
        &kAztechDriver, nullptr, nullptr, nullptr, nullptr,
    };
    if (card < 0 || card >= kCardTypeCount) return nullptr;
    return table[card];
}

}  // namespace kelvari
