/*
 * Finds a card number's driver in a table indexed by that number; on Linux the radio device is
 * matched before the range check.
 */
#include "drivers/card_driver.h"

namespace kelvari {

const CardDriver* driverForCard(int32_t card) {
    static const CardDriver* const table[kCardTypeCount] = {
        &kAztechDriver,  &kRadioTrackDriver,  &kRadioTrack2Driver,
        &kZoltrixDriver, &kRadioRevealDriver,
    };
#ifdef __linux__
    if (card == LinuxRadioDevice) return &kLinuxRadioDriver;
#endif
    if (card < 0 || card >= kCardTypeCount) return nullptr;
    return table[card];
}

}  // namespace kelvari
