// The recording in front of every bus: what it answers and what it keeps.
#include "platform/ports/recording_bus.h"

#include <gtest/gtest.h>

namespace kelvari {
namespace {

// Kept or not, the same answers and the same accesses reach the bus behind it.
TEST(RecordingBus, KeepsTheAccessesOnlyWhenAsked) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keeping" : "not keeping");
        RecordingBus behind({0x12});
        RecordingBus listed({0x01, 0x02}, nullptr, keep);
        RecordingBus forwarding({}, &behind, keep);
        for (RecordingBus* bus : {&listed, &forwarding}) {
            bus->write(0x350, 0x80);
            bus->pause(3);
            bus->endOperation();
        }
        EXPECT_EQ(listed.read(0x350), 0x01);
        EXPECT_EQ(listed.read(0x350), 0x02);
        EXPECT_EQ(listed.read(0x350), 0x02);  // the last one repeats
        EXPECT_EQ(forwarding.read(0x351), 0x12);
        EXPECT_EQ(behind.writtenValues(), std::vector<uint8_t>{0x80});
        EXPECT_EQ(behind.events().size(), 3u);  // out, pause, in

        EXPECT_EQ(listed.events().size(), keep ? 5u : 0u);
        EXPECT_EQ(listed.operationEnds().size(), keep ? 1u : 0u);
        // A trace printed as it goes forgets what it printed.
        EXPECT_EQ(forwarding.takeEvents().size(), keep ? 3u : 0u);
        EXPECT_TRUE(forwarding.takeEvents().empty());
        EXPECT_TRUE(forwarding.operationEnds().empty());
    }
}

}  // namespace
}  // namespace kelvari
