// The radio device family as the program holds it: the service name's trimming, and on Linux a
// device that is not there.
#include "core/radio_device/radio_device_session.h"

#include <gtest/gtest.h>

#include "platform/ports/recording_bus.h"

namespace kelvari {
namespace {

TEST(RadioDeviceSession, TheServiceNameLosesItsPadding) {
    const std::pair<const char*, const char*> cases[] = {
        {"KELVARI ", "KELVARI"},
        {" 98000.0", "98000.0"},
        {"  RADIO ", "RADIO"},
        {"        ", ""},
        {"", ""},
        {"A B C D ", "A B C D"},
    };
    for (const auto& [sent, shown] : cases) EXPECT_EQ(trimmedServiceName(sent), shown) << sent;
}

TEST(RadioDeviceSession, ExistsOnLinuxOnly) {
    RecordingBus bus;
    PortAccess io{&bus};
    RadioState state;
    CardDispatch dispatch{state, io};
    auto session = makeRadioDeviceSession(dispatch);
#ifndef __linux__
    EXPECT_EQ(session, nullptr);
#else
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->use("/dev/radio-kelvari-absent"));
    EXPECT_EQ(session->path(), "/dev/radio-kelvari-absent");
    EXPECT_NE(session->error().find("No such file or directory"), std::string::npos);
    EXPECT_EQ(session->serviceName(), "");
    // The family's operations reach the absent device harmlessly.
    dispatch.setCard(LinuxRadioDevice);
    dispatch.Tune(98000000);
    EXPECT_EQ(dispatch.ProbeNoSignal(), 1);
    EXPECT_TRUE(bus.events().empty());
    session->release();
    EXPECT_EQ(dispatch.ProbeNoSignal(), 0) << "released: no device, the scan counts nothing";
#endif
}

}  // namespace
}  // namespace kelvari
