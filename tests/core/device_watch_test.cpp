// What the tray's tick learns from the radio device: a new frequency once, a message or RDS
// that changed, and the device coming back.
#include "core/device_watch.h"

#include <gtest/gtest.h>

#include "support/fake_radio_device_session.h"

namespace kelvari {
namespace {

// The watch remembers the last frequency it was given, so 101.7 MHz counts once and the repeat is
// no news. The first call on a fresh watch counts as a change too.
TEST(DeviceWatch, EachFrequencyOnce) {
    DeviceWatch watch;
    EXPECT_TRUE(watch.frequencyChanged(101700000));
    EXPECT_FALSE(watch.frequencyChanged(101700000));
    EXPECT_TRUE(watch.frequencyChanged(98500000));
}

TEST(DeviceWatch, MessagesAndRdsAreChangesAndAWorkingDeviceAgainCameBack) {
    testing::FakeRadioDeviceSession devices;
    DeviceWatch watch;
    // Each call uses up what it reports: the next one compares with the state this one saw. The
    // expectations below therefore depend on their order, and an extra call between two of them
    // would swallow a change.
    const auto events = [&] {
        const DeviceEvents e = watch.changes(devices);
        return std::pair{e.shownChanged, e.cameBack};
    };
    EXPECT_EQ(events(), std::pair(false, false));
    devices.send("JAZZ");
    EXPECT_EQ(events(), std::pair(true, false)) << "RDS";
    EXPECT_EQ(events(), std::pair(false, false)) << "nothing new";
    devices.setError("/dev/radio0: gone");
    EXPECT_EQ(events(), std::pair(true, false)) << "a message";
    devices.setError("");
    EXPECT_EQ(events(), std::pair(true, true)) << "working again";
    // Message and RDS arrive before the same call. Something shown has changed, but cameBack stays
    // false because the message still stands; above it took an emptied message to set it.
    devices.setError("/dev/radio0: gone");
    devices.send("JAZZ");
    EXPECT_EQ(events(), std::pair(true, false)) << "RDS beside a message is no return";
}

TEST(DeviceWatch, AMessageOfTheDeviceJustChosenIsNoChange) {
    testing::FakeRadioDeviceSession devices;
    DeviceWatch watch;
    devices.setError("/dev/radio9: no such device");
    // Choosing takes the message that already stands as known, so the first look afterwards finds
    // nothing new.
    watch.chosen(devices);
    EXPECT_FALSE(watch.changes(devices).shownChanged);
}

}  // namespace
}  // namespace kelvari
