#pragma once
// The card numbers and the six base ports, which every layer uses. What the program knows of a
// family beyond its number is in its record (drivers/card_family.h).
#include <cstdint>
#include <cstdio>
#include <string>

namespace kelvari {

// The stored FMSystem value of each family, which is also its place in the card choice.
enum CardType : int32_t {
    Aztech = 0,
    RadioTrack = 1,
    RadioTrack2 = 2,
    Zoltrix = 3,
    RadioReveal = 4,
    LinuxRadioDevice = 5,  // a V4L2 radio device file, Linux only
};

// The base ports the card choice offers, in its order.
inline constexpr uint16_t PortTable[6] = {0x20C, 0x20F, 0x30C, 0x30F, 0x350, 0x358};

// A card uses its base port and the three after it. A higher base would wrap to port 0 (the
// DMA controller), so no base above this one is used.
inline constexpr uint16_t kHighestBasePort = 0xFFFC;

// Index of a port in PortTable, or -1.
constexpr int portTableIndex(uint16_t port) {
    for (int i = 0; i < 6; ++i)
        if (PortTable[i] == port) return i;
    return -1;
}

// The table's ports for a message: "0x20C, 0x20F, ..." or, lower case, "0x20c 0x20f ...".
inline std::string portTableText(bool upperCase, const char* separator) {
    std::string text;
    for (uint16_t port : PortTable) {
        char hex[8];
        std::snprintf(hex, sizeof hex, upperCase ? "0x%03X" : "0x%03x", port);
        if (!text.empty()) text += separator;
        text += hex;
    }
    return text;
}

}  // namespace kelvari
