/*
 * Tunes to 100 MHz through a dispatcher wired to a recording bus, and checks the count, the start
 * and the end of the bytes written.
 */
#include <gtest/gtest.h>

#include "core/dispatch.h"
#include "platform/recording_bus.h"

namespace kelvari {
namespace {

struct AztechFixture : ::testing::Test {
    // Members are built in this order, so the bus exists before the port access that takes its
    // address.
    RecordingBus bus;
    PortAccess io{&bus};
    RadioState state;
    CardDispatch dispatch{state, io};
};

TEST_F(AztechFixture, TuneSendsTheWorkedExample) {
    dispatch.Tune(100000000);
    const auto w = bus.writtenValues();
    ASSERT_EQ(w.size(), 98u);
    const std::vector<uint8_t> head = {0x82, 0x82, 0xC2, 0xC2, 0x82, 0x82,
                                       0xC2, 0xC2, 0x02, 0x02, 0x42, 0x42};
    EXPECT_EQ(std::vector<uint8_t>(w.begin(), w.begin() + 12), head);
    EXPECT_EQ(w[96], 0x00);
    EXPECT_EQ(w[97], 0x01);
}

}  // namespace
}  // namespace kelvari
