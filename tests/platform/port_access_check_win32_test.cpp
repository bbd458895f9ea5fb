#include "platform/ports/port_access_check_win32.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/project_info.h"

namespace kelvari {
namespace {

// Where to download the driver, while the home page is a real one (a placeholder is left out).
const std::string kDownloadHint =
    kHomePageShown ? std::string(" Download it from ") + kHomePage : std::string();
const std::string kMissingText =
    "Couldn't access giveio device." +
    (kHomePageShown ? kDownloadHint : " Install the giveio driver, then start Kelvari again.") +
    "\n";

const std::vector<PortRange> kTableRanges = {{0x20C, 4}, {0x20F, 4}, {0x30C, 4},
                                             {0x30F, 4}, {0x350, 4}, {0x358, 4}};

struct Message {
    std::string title, text;
};

// A system of the given platform whose giveio device may be present, recording what is done.
struct FakeSystem {
    DWORD platform = VER_PLATFORM_WIN32_NT;
    bool devicePresent = false;
    std::vector<DWORD> recordSizes;
    std::vector<std::string> opened;
    std::vector<HANDLE> closed;
    const HANDLE device = reinterpret_cast<HANDLE>(0x1234);

    PortAccessSystem system() {
        return {
            [this](OSVERSIONINFOA* v) {
                recordSizes.push_back(v->dwOSVersionInfoSize);
                v->dwPlatformId = platform;
                return TRUE;
            },
            [this](const char* path) {
                opened.emplace_back(path);
                return devicePresent ? device : INVALID_HANDLE_VALUE;
            },
            [this](HANDLE h) {
                closed.push_back(h);
                return TRUE;
            },
        };
    }
};

TEST(CheckPortAccess, OpensGiveioOnlyOnTheNtFamily) {
    struct Case {
        DWORD platform;
        bool devicePresent;
        bool opens, granted;
    };
    const Case cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, false, false, true},  // the 95 family
        {VER_PLATFORM_WIN32s, false, false, true},
        {3, false, false, true},
        {VER_PLATFORM_WIN32_NT, true, true, true},
        {VER_PLATFORM_WIN32_NT, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "platform " << c.platform << " device " << c.devicePresent);
        FakeSystem fake;
        fake.platform = c.platform;
        fake.devicePresent = c.devicePresent;
        std::vector<Message> shown;
        const auto grant = acquirePortAccess(fake.system());
        const bool usable = CheckPortAccess(grant, [&](const std::string& t, const std::string& x) {
            shown.push_back({t, x});
        });

        EXPECT_EQ(fake.recordSizes, std::vector<DWORD>{148});
        EXPECT_EQ(fake.opened,
                  c.opens ? std::vector<std::string>{"\\\\.\\giveio"} : std::vector<std::string>{});
        // An opened device is closed at once; a failed open leaves nothing to close.
        EXPECT_EQ(fake.closed, c.opens && c.devicePresent ? std::vector<HANDLE>{fake.device}
                                                          : std::vector<HANDLE>{});
        EXPECT_EQ(usable, c.granted);
        EXPECT_EQ(grant.granted, c.granted);
        EXPECT_EQ(grant.ranges, c.granted ? kTableRanges : std::vector<PortRange>{});
        ASSERT_EQ(shown.size(), c.granted ? 0u : 1u);
        if (!c.granted) {
            EXPECT_EQ(shown[0].title, "Access error");
            EXPECT_EQ(shown[0].text, kMissingText);
        }
    }
}

// Once the process may run port instructions it may reach every port: a stored port outside the
// table is granted too, with no owner to vouch for it as on Linux.
TEST(CheckPortAccess, AGrantCoversTheStoredPort) {
    FakeSystem fake;
    fake.devicePresent = true;
    auto expected = kTableRanges;
    expected.push_back({0x300, 4});
    EXPECT_EQ(acquirePortAccess(fake.system(), 0x300).ranges, expected);
    EXPECT_EQ(acquirePortAccess(fake.system(), 0x358).ranges, kTableRanges);
    EXPECT_TRUE(acquirePortAccess(fake.system(), 0x300).anyPort);

    // Without the device nothing is granted: the hardware bus then touches no port at all
    // (a port instruction would fault).
    fake.devicePresent = false;
    const auto denied = acquirePortAccess(fake.system(), 0x300);
    EXPECT_TRUE(denied.ranges.empty());
    HardwarePortBus bus(denied.ranges);
    EXPECT_EQ(bus.read(0x350), 0xFF);
    bus.write(0x350, 0x00);
    EXPECT_EQ(bus.refusedAccesses(), 2u);
}

// Where the ports go through the port driver DLL (the 64-bit build): giveio is never asked for,
// and without the DLL or its running driver nothing is granted and the bus is never switched.
TEST(CheckPortAccess, ThePortDriverDllGrantsOnlyWithItsDriverRunning) {
    struct Case {
        bool present, open;
        const char* text;  // the Access error's, or none
    };
    const std::string missing =
        "Couldn't load inpoutx64.dll, the port driver 64-bit Windows needs. Put it beside "
        "kelvari.exe or install it." +
        kDownloadHint + "\n";
    const std::string closed =
        "inpoutx64.dll is there but its driver is not running: start Kelvari once as "
        "administrator so that the DLL installs its driver.\n";
    const Case cases[] = {
        {false, false, missing.c_str()}, {true, false, closed.c_str()}, {true, true, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "present " << c.present << " open " << c.open);
        FakeSystem fake;
        PortAccessSystem system = fake.system();
        // Any object stands for the DLL: the fake never calls it.
        const auto dll = std::shared_ptr<PortDriverDll>(reinterpret_cast<PortDriverDll*>(&fake),
                                                        [](PortDriverDll*) {});
        int loads = 0, asked = 0;
        std::vector<std::shared_ptr<PortDriverDll>> used;
        system.loadPortDriver = [&] {
            ++loads;
            return c.present ? dll : nullptr;
        };
        system.driverOpen = [&](const PortDriverDll&) {
            ++asked;
            return c.open;
        };
        system.usePortDriver = [&](std::shared_ptr<PortDriverDll> d) { used.push_back(d); };
        std::vector<Message> shown;
        const auto grant = acquirePortAccess(system, 0x300);
        CheckPortAccess(grant, [&](const std::string& t, const std::string& x) {
            shown.push_back({t, x});
        });
        EXPECT_EQ(loads, 1);
        EXPECT_EQ(asked, c.present ? 1 : 0);
        EXPECT_TRUE(fake.opened.empty()) << "giveio is no way on 64-bit Windows";
        EXPECT_EQ(grant.granted, c.text == nullptr);
        EXPECT_EQ(used.size(), c.text == nullptr ? 1u : 0u);
        ASSERT_EQ(shown.size(), c.text ? 1u : 0u);
        if (c.text) {
            EXPECT_EQ(shown[0].title, "Access error");
            EXPECT_EQ(shown[0].text, c.text);
            EXPECT_TRUE(grant.ranges.empty());
        } else {
            auto expected = kTableRanges;
            expected.push_back({0x300, 4});
            EXPECT_EQ(grant.ranges, expected);
        }
    }
}

// The DLL is taken only with the calls it must have; a file of that name without them is none.
TEST(PortDriverDll, ADllWithoutItsCallsIsNone) {
    EXPECT_EQ(PortDriverDll::load("kernel32.dll"), nullptr);
    EXPECT_EQ(PortDriverDll::load("no-such-port-driver.dll"), nullptr);
}

// Wine is of the NT family and has no giveio device; the 64-bit build finds no port driver DLL.
TEST(CheckPortAccess, FindsNoGiveioDeviceHere) {
    ASSERT_EQ(queryVersionRecord().dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    std::vector<Message> shown;
    EXPECT_FALSE(
        CheckPortAccess(acquirePortAccess(), [&](const std::string& t, const std::string& x) {
            shown.push_back({t, x});
        }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Access error");
#ifdef _WIN64
    EXPECT_NE(shown[0].text.find("inpoutx64.dll"), std::string::npos) << shown[0].text;
#else
    EXPECT_EQ(shown[0].text, kMissingText);
#endif
}

}  // namespace
}  // namespace kelvari
