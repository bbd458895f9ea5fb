// The serial word's two ends: what the drivers' sender clocks out, the simulated cards'
// receiver takes back, on each family's pins and framing.
#include "drivers/serial_word.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ports/recording_bus.h"
#include "platform/simulated_card/serial_word_receiver.h"

namespace kelvari {
namespace {

// Members initialise in declaration order, so the bus, io, state and revealMuted are ready when
// context is built from them. io holds a pointer into this object, so a copied Wire would still
// write to the original's bus.
struct Wire {
    RecordingBus bus;
    PortAccess io{&bus};
    CardState state;
    int32_t revealMuted = 0;
    CardContext context{state, &io, nullptr, revealMuted};

    // Feeds every byte written so far, then `end`, to a receiver; the words it gave.
    std::vector<uint32_t> receive(const SerialPins& pins, uint8_t end) {
        SerialWordReceiver receiver(pins);
        std::vector<uint32_t> words;
        // The port counts as resting at end before the first write, and end is written once more
        // at the close: only when the transfer is over can 24 bits be told from 25.
        uint8_t last = end;
        std::vector<uint8_t> values;
        for (const PortEvent& e : bus.events())
            if (e.kind == PortEvent::Kind::Out) values.push_back(e.value);
        values.push_back(end);
        for (uint8_t v : values) {
            if (const auto word = receiver.onWrite(v, last)) words.push_back(*word);
            last = v;
        }
        return words;
    }
};

struct Family {
    const char* name;
    SerialPins pins;
    SerialFraming framing;
};
const Family kFamilies[] = {
    {"aztech", aztech::kSerial, {0x00, 2, 0}},
    {"radiotrack", radiotrack::kSerial, {0x00, 2, 0}},
    {"radioreveal", radioreveal::kSerial, {0xD8, 1, 1000}},
};

TEST(SerialWord, WhatIsSentIsReceived) {
    for (const Family& f : kFamilies) {
        // Of these four, only 0xA000AC changes when its 24 bits are reversed (to 0x350005), so it
        // alone shows two ends that disagree on the bit order.
        for (uint32_t word : {0x000000u, 0xFFFFFFu, 0xA000ACu, 0x5A5A5Au}) {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(word));
            Wire wire;
            sendSerialWord(wire.context, f.pins, f.framing, word | 0xFF000000u);  // 24 bits only
            // Each bit has two clock halves: aztech and radiotrack make 24 × 2 × 2 = 96 writes,
            // radioreveal 24 × 2 × 1 = 48, which its 24 pauses bring to 72 events.
            const size_t writes = 24u * 2u * size_t(f.framing.writesPerHalf);
            EXPECT_EQ(wire.bus.events().size(), writes + (f.framing.pauseAfterBit ? 24u : 0u));
            EXPECT_EQ(wire.receive(f.pins, f.framing.rest), std::vector<uint32_t>{word});
        }
    }
}

TEST(SerialWord, AnyOtherLengthIsNoWord) {
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        const uint8_t clocked = uint8_t(f.framing.rest | f.pins.enable | f.pins.clock);
        const uint8_t held = uint8_t(f.framing.rest | f.pins.enable);
        {
            Wire wire;  // one bit short: the last rising clock is missing
            sendSerialWord(wire.context, f.pins, f.framing, 0x123456);
            // A copy, because clear() empties the bus before the shortened transfer is replayed
            // onto it.
            std::vector<PortEvent> events = wire.bus.events();
            wire.bus.clear();
            // The bound counts events, pauses included: 92 of aztech's 96 are kept, 70 of
            // radioreveal's 72.
            for (size_t i = 0; i + 2u * size_t(f.framing.writesPerHalf) < events.size(); ++i)
                if (events[i].kind == PortEvent::Kind::Out)
                    wire.io.WritePort(0x350, events[i].value);
            EXPECT_TRUE(wire.receive(f.pins, f.framing.rest).empty());
        }
        {
            Wire wire;  // one bit more
            sendSerialWord(wire.context, f.pins, f.framing, 0x123456);
            // The clock must be written low before it goes high, or the receiver would see no 25th
            // rising edge.
            wire.io.WritePort(0x350, held);
            wire.io.WritePort(0x350, clocked);
            EXPECT_TRUE(wire.receive(f.pins, f.framing.rest).empty());
        }
    }
}

}  // namespace
}  // namespace kelvari
